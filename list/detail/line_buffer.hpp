// SPDX-License-Identifier: MIT
// Text as the dump hands it around, copied into a line, and the buffer a
// node line is composed in when its length has no bound: a string, or a
// value printed by its operator<<. Included by the headers that write lines.
#ifndef LINKED_LIST_DETAIL_LINE_BUFFER_HPP_
#define LINKED_LIST_DETAIL_LINE_BUFFER_HPP_

#include <cstddef>
#include <cstdint>
#include <new>

// memcpy as the compiler builds it in, where it does, without the
// declarations of <cstring>.
#ifdef __has_builtin
#if __has_builtin(__builtin_memcpy)
#define LINKED_MEMCPY __builtin_memcpy
#endif
#endif
#ifndef LINKED_MEMCPY
#include <cstring>
#define LINKED_MEMCPY std::memcpy
#endif

namespace linked {
namespace detail {

// Characters that a line is made of, or a whole line: what std::string_view
// would be, whose header costs every unit that includes the list more than
// all the rest of it does.
struct Text {
  // A string literal, without its terminating null.
  template <std::size_t kSize>
  constexpr Text(const char (&literal)[kSize]) noexcept  // NOLINT(google-explicit-constructor)
      : chars(literal), size(kSize - 1) {}
  constexpr Text(const char* first, std::size_t count) noexcept : chars(first), size(count) {}

  const char* chars;
  std::size_t size;
};

// Writes `text` at `out`; returns the end of what it wrote.
inline char* CopyText(char* out, Text text) noexcept {
  if (text.size != 0) {  // memcpy takes no null pointer, which empty text may hold
    LINKED_MEMCPY(out, text.chars, text.size);
  }
  return out + text.size;
}

// Holds a line of any length while it is composed, in characters of its own
// that are kept from one line to the next: the first kInlineLength inside
// the buffer itself, so that a dump whose lines fit allocates nothing, and
// past that on the heap, growing as needed, so that a dump of values of
// similar length allocates for its first long line only. Not a std::string,
// whose header would cost every unit that includes the list more than all
// the rest of it.
class LineBuffer {  // NOLINT(cppcoreguidelines-pro-type-member-init): see inline_
 public:
  // Room for a value of a couple of hundred characters and its link.
  static constexpr std::size_t kInlineLength = 256;

  LineBuffer() = default;  // NOLINT(cppcoreguidelines-pro-type-member-init): see inline_
  LineBuffer(const LineBuffer&) = delete;
  LineBuffer& operator=(const LineBuffer&) = delete;
  ~LineBuffer() {
    if (chars_ != inline_) {
      delete[] chars_;
    }
  }

  // Empties the line and keeps the room.
  void Clear() noexcept { size_ = 0; }

  // Throws what new throws when the line cannot grow, and leaves the line
  // as it was.
  void Append(Text text) {
    if (capacity_ - size_ < text.size) {
      Grow(text.size);
    }
    size_ = static_cast<std::size_t>(CopyText(chars_ + size_, text) - chars_);
  }

  // The line so far.
  [[nodiscard]] Text Line() const noexcept { return {chars_, size_}; }

 private:
  // Makes room for `count` more characters, at least doubling it, so that a
  // line built in many pieces is copied a few times only.
  void Grow(std::size_t count) {
    // No object is longer than PTRDIFF_MAX bytes. A line past that fails as
    // new fails, without asking: valgrind and AddressSanitizer end a program
    // that asks for that much. Without exceptions it asks for all of
    // memory, which ends the program as any failed new does there.
    constexpr std::size_t kLongest = PTRDIFF_MAX;
    std::size_t capacity = SIZE_MAX;
    if (count <= kLongest - size_) {
      capacity = capacity_ <= kLongest / 2 ? 2 * capacity_ : kLongest;
      if (capacity < size_ + count) {
        capacity = size_ + count;
      }
    } else {
#if __cpp_exceptions
      throw std::bad_alloc();
#endif
    }
    char* const chars = new char[capacity];
    if (size_ != 0) {
      LINKED_MEMCPY(chars, chars_, size_);
    }
    if (chars_ != inline_) {
      delete[] chars_;
    }
    chars_ = chars;
    capacity_ = capacity;
  }

  char* chars_ = inline_;
  std::size_t size_ = 0;
  std::size_t capacity_ = kInlineLength;
  // Left uninitialised: nothing reads past size_, and zeroing 256 bytes for
  // every dump would cost more than a short dump.
  char inline_[kInlineLength];
};

}  // namespace detail
}  // namespace linked

#undef LINKED_MEMCPY

#endif  // LINKED_LIST_DETAIL_LINE_BUFFER_HPP_
