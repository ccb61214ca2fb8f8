// SPDX-License-Identifier: MIT
// The buffer a node line is composed in when its length has no bound: a
// string, or a value printed by its operator<<. Included by list/node.hpp.
#ifndef LINKED_LIST_DETAIL_LINE_BUFFER_HPP_
#define LINKED_LIST_DETAIL_LINE_BUFFER_HPP_

#include <cstddef>
#include <cstdint>
#include <string_view>

namespace linked {
namespace detail {

// Holds a line of any length while it is composed, in characters of its own
// that grow as needed and are kept from one line to the next: a dump of
// values of similar length allocates for its first lines only. Not a
// std::string, whose header would cost every unit that includes the list
// several times what this does.
class LineBuffer {
 public:
  LineBuffer() = default;
  LineBuffer(const LineBuffer&) = delete;
  LineBuffer& operator=(const LineBuffer&) = delete;
  ~LineBuffer() { delete[] chars_; }

  // Empties the line and keeps the room.
  void Clear() noexcept { size_ = 0; }

  // Throws what new throws when the line cannot grow, and leaves the line
  // as it was.
  void Append(std::string_view text) {
    if (capacity_ - size_ < text.size()) {
      Grow(text.size());
    }
    size_ += text.copy(chars_ + size_, text.size());
  }

  [[nodiscard]] std::string_view Text() const noexcept { return {chars_, size_}; }

 private:
  // Makes room for `count` more characters, at least doubling it, so that a
  // line built in many pieces is copied a few times only.
  void Grow(std::size_t count) {
    // No object is longer than PTRDIFF_MAX bytes. A line past that asks for
    // all of memory, which fails as any request for more than there is.
    constexpr std::size_t kLongest = PTRDIFF_MAX;
    std::size_t capacity = SIZE_MAX;
    if (count <= kLongest - size_) {
      capacity = capacity_ <= kLongest / 2 ? 2 * capacity_ : kLongest;
      if (capacity < size_ + count) {
        capacity = size_ + count;
      }
    }
    char* const chars = new char[capacity];
    Text().copy(chars, size_);
    delete[] chars_;
    chars_ = chars;
    capacity_ = capacity;
  }

  char* chars_ = nullptr;
  std::size_t size_ = 0;
  std::size_t capacity_ = 0;
};

}  // namespace detail
}  // namespace linked

#endif  // LINKED_LIST_DETAIL_LINE_BUFFER_HPP_
