// The text form of a node: "{", the value, " ", the successor's address or
// "<nil>", "}", as one line. Included by list/node.hpp.
#ifndef LINKED_LIST_TEXT_FORM_HPP_
#define LINKED_LIST_TEXT_FORM_HPP_

#include <charconv>
#include <concepts>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <ostream>
#include <sstream>
#include <string>
#include <string_view>

#include "list/line_writer.hpp"

namespace linked {

// What GoToEndWithOutput needs of an element type: an operator<< that writes
// it to a std::ostream. Every other operation works without one.
template <class T>
concept Printable = requires(std::ostream& out, const T& value) {
  out << value;
};

namespace detail {

// The link part of a node line is "<nil>" or "0x" and up to one hex digit
// per nibble of an address.
inline constexpr std::size_t kMaxLinkLength = 2 + 2 * sizeof(std::uintptr_t);

// Writes the link part of a node line at `out`, which has room for
// kMaxLinkLength characters; returns the end of what it wrote.
inline char* FormatLink(char* out, const void* next) noexcept {
  if (next == nullptr) {
    for (const char c : {'<', 'n', 'i', 'l', '>'}) {
      *out++ = c;
    }
    return out;
  }
  *out++ = '0';
  *out++ = 'x';
  return std::to_chars(out, out + kMaxLinkLength - 2, reinterpret_cast<std::uintptr_t>(next), 16)
      .ptr;
}

// Composes and writes node lines, keeping its scratch space from one line to
// the next. Values go through a std::ostringstream.
template <class T>
class NodeLineWriter {
 public:
  void Write(const T& val, const void* next) {
    out_.clear();
    out_.str(std::string());
    out_ << '{' << val << ' ';
    char link[kMaxLinkLength];
    out_.write(link, FormatLink(link, next) - link);
    out_ << "}\n";
    const std::string_view line = out_.view();
    WriteLine(line.data(), line.size());
  }

 private:
  std::ostringstream out_;
};

// Integers print through std::to_chars into a buffer on the stack. bool and
// the character types stay with operator<<: they are not numbers to print.
template <class T>
concept PlainInteger =
    std::integral<T> && !std::same_as<T, bool> && !std::same_as<T, char> &&
    !std::same_as<T, signed char> && !std::same_as<T, unsigned char> && !std::same_as<T, wchar_t> &&
    !std::same_as<T, char8_t> && !std::same_as<T, char16_t> && !std::same_as<T, char32_t>;

template <PlainInteger T>
class NodeLineWriter<T> {
 public:
  void Write(T val, const void* next) noexcept {
    char* end = line_;
    *end++ = '{';
    end = std::to_chars(end, line_ + kMaxLineLength, val).ptr;
    *end++ = ' ';
    end = FormatLink(end, next);
    *end++ = '}';
    *end++ = '\n';
    WriteLine(line_, static_cast<std::size_t>(end - line_));
  }

 private:
  // "{", a sign and up to digits10 + 1 digits, " ", the link, "}", "\n".
  static constexpr std::size_t kMaxValueLength = 1 + std::numeric_limits<T>::digits10 + 1;
  static constexpr std::size_t kMaxLineLength = 1 + kMaxValueLength + 1 + kMaxLinkLength + 2;
  char line_[kMaxLineLength];
};

}  // namespace detail

}  // namespace linked

#endif  // LINKED_LIST_TEXT_FORM_HPP_
