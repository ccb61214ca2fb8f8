// SPDX-License-Identifier: MIT
// The buffer a node line is composed in when its length has no bound: a value
// printed by its operator<< or a string. Included by list/node.hpp.
#ifndef LINKED_LIST_DETAIL_LINE_BUFFER_HPP_
#define LINKED_LIST_DETAIL_LINE_BUFFER_HPP_

#include <cstddef>
#include <exception>
#include <limits>
#include <streambuf>
#include <string>
#include <string_view>
#include <utility>

namespace linked {
namespace detail {

// Holds a line of any length while it is composed, in a std::string that
// grows as needed and keeps its capacity from one line to the next: a dump
// of values of similar length allocates for its first lines only. It is
// also the buffer of the stream a value's operator<< writes to, which writes
// straight into the line.
class LineBuffer : public std::streambuf {
 public:
  // Empties the line and keeps the capacity.
  void Clear() { setp(line_.data(), line_.data() + line_.size()); }

  void Append(std::string_view text) {
    Reserve(text.size());
    std::char_traits<char>::copy(pptr(), text.data(), text.size());
    Advance(text.size());
  }

  [[nodiscard]] std::string_view Text() const {
    return {pbase(), static_cast<std::size_t>(pptr() - pbase())};
  }

  // Throws what growing the line threw (bad_alloc, say) while a stream was
  // writing to it, if anything did since the last call.
  void RethrowFailure() {
#if __cpp_exceptions
    if (failure_) {
      std::rethrow_exception(std::exchange(failure_, nullptr));
    }
#endif
  }

 protected:
  int_type overflow(int_type ch) override {
    if (traits_type::eq_int_type(ch, traits_type::eof())) {
      return traits_type::not_eof(ch);
    }
    Reserve(1);
    *pptr() = traits_type::to_char_type(ch);
    pbump(1);
    return ch;
  }

  std::streamsize xsputn(const char* text, std::streamsize count) override {
    if (count <= 0) {
      return 0;
    }
    Append({text, static_cast<std::size_t>(count)});
    return count;
  }

 private:
  // Makes room for `count` more characters behind the line so far.
  void Reserve(std::size_t count) {
    if (static_cast<std::size_t>(epptr() - pptr()) >= count) {
      return;
    }
    const auto used = static_cast<std::size_t>(pptr() - pbase());
    const std::size_t doubled = 2 * line_.size();
#if __cpp_exceptions
    try {
      line_.resize(used + count > doubled ? used + count : doubled);
    } catch (...) {
      // The stream writing here catches this and only sets its badbit; kept
      // for RethrowFailure, so that the value's line is not written short.
      failure_ = std::current_exception();
      throw;
    }
#else
    line_.resize(used + count > doubled ? used + count : doubled);
#endif
    setp(line_.data(), line_.data() + line_.size());
    Advance(used);
  }

  // pbump takes an int; a line may be longer. (max) stays clear of the max
  // macro of a <windows.h> included before the list.
  void Advance(std::size_t count) {
    constexpr int kStep = (std::numeric_limits<int>::max)();
    for (; count > static_cast<std::size_t>(kStep); count -= static_cast<std::size_t>(kStep)) {
      pbump(kStep);
    }
    pbump(static_cast<int>(count));
  }

  std::string line_;
#if __cpp_exceptions
  std::exception_ptr failure_;
#endif
};

}  // namespace detail
}  // namespace linked

#endif  // LINKED_LIST_DETAIL_LINE_BUFFER_HPP_
