// The text form of a node: "{", its value, one space, the address of its
// successor as "0x" and lowercase hexadecimal or "<nil>" on the last node,
// "}", and a line feed. Included by list/node.hpp.
//
// Values print as C++20's std::format("{}", value) prints them by default:
// - every integer type in plain decimal, signed char and unsigned char (so
//   int8_t and uint8_t) and __int128 included;
// - float, double and long double as the shortest text that reads back as
//   the same value: 0.30000000000000004, 1234567, -0, inf, nan;
// - bool as true or false, char as the character itself, std::string and
//   std::string_view as they are;
// - any other type as its operator<< writes it, into a stream that starts
//   every line in its default state (flags, precision, fill, the classic
//   locale, no error), so that nothing one value does to the stream reaches
//   the next line.
// wchar_t, char8_t, char16_t and char32_t, which C++20 gives no operator<< to
// a narrow stream, are not Printable: dumping them does not compile.
#ifndef LINKED_LIST_TEXT_FORM_HPP_
#define LINKED_LIST_TEXT_FORM_HPP_

#include <charconv>
#include <concepts>
#include <cstddef>
#include <cstdint>
#include <ios>
#include <limits>
#include <locale>
#include <ostream>
#include <sstream>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>

#include "list/line_writer.hpp"

namespace linked {
namespace detail {

#ifdef __SIZEOF_INT128__
__extension__ using Int128 = __int128;
__extension__ using UInt128 = unsigned __int128;
template <class T>
concept Integer128 = std::same_as<T, Int128> || std::same_as<T, UInt128>;
#else
template <class T>
concept Integer128 = false;
#endif

// The character types and bool are integral types but no numbers to print.
template <class T>
concept DecimalInteger = Integer128<T> ||
    (std::integral<T> && !std::same_as<T, bool> && !std::same_as<T, char> &&
     !std::same_as<T, wchar_t> && !std::same_as<T, char8_t> && !std::same_as<T, char16_t> &&
     !std::same_as<T, char32_t>);

template <class T>
concept StandardFloat =
    std::same_as<T, float> || std::same_as<T, double> || std::same_as<T, long double>;

// Values whose text has a known bound, composed on the stack.
template <class T>
concept ShortText =
    DecimalInteger<T> || StandardFloat<T> || std::same_as<T, bool> || std::same_as<T, char>;

// Values that are text already.
template <class T>
concept CharString = std::same_as<T, std::string> || std::same_as<T, std::string_view>;

template <class T>
concept Streamable = requires(std::ostream& out, const T& value) {
  out << value;
};

}  // namespace detail

// What GoToEndWithOutput needs of an element type: a text form, built in
// (numbers, bool, char, strings) or written by its operator<<. Every other
// operation works without one. A const element prints as its plain type.
template <class T>
concept Printable = detail::ShortText<std::remove_cv_t<T>> ||
    detail::CharString<std::remove_cv_t<T>> || detail::Streamable<T>;

namespace detail {

// The most characters that FormatValue writes for a T.
template <ShortText T>
consteval std::size_t MaxValueLength() {
  if constexpr (std::same_as<T, bool>) {
    return 5;  // "false"
  } else if constexpr (std::same_as<T, char>) {
    return 1;
  } else if constexpr (Integer128<T>) {
    return 1 + 39;  // a sign and the 39 digits of 2^128 - 1
  } else if constexpr (DecimalInteger<T>) {
    return 1 + std::numeric_limits<T>::digits10 + 1;
  } else {
    // The shortest form is never longer than the scientific one: a sign,
    // the digits and their point, "e-" and an exponent of up to 5 digits.
    return 1 + std::numeric_limits<T>::max_digits10 + 1 + 2 + 5;
  }
}

// std::to_chars takes 128-bit integers only in the GNU dialects, so they
// get a digit loop of their own.
template <Integer128 T>
char* FormatInteger128(char* out, T val) noexcept {
  UInt128 magnitude = static_cast<UInt128>(val);
  if (val < 0) {
    *out++ = '-';
    magnitude = 0 - magnitude;  // also right for the lowest value
  }
  char digits[39];
  char* first = digits + sizeof digits;
  do {
    *--first = static_cast<char>('0' + static_cast<int>(magnitude % 10));
    magnitude /= 10;
  } while (magnitude != 0);
  for (; first != digits + sizeof digits; ++first) {
    *out++ = *first;
  }
  return out;
}

// Writes the text of `val` at `out`, which has room for MaxValueLength<T>()
// characters; returns the end of what it wrote.
template <ShortText T>
char* FormatValue(char* out, T val) noexcept {
  if constexpr (std::same_as<T, bool>) {
    const std::string_view text = val ? "true" : "false";
    return text.copy(out, text.size()) + out;
  } else if constexpr (std::same_as<T, char>) {
    *out++ = val;
    return out;
  } else if constexpr (Integer128<T>) {
    return FormatInteger128(out, val);
  } else {
    // Without a precision, to_chars writes the shortest exact form.
    return std::to_chars(out, out + MaxValueLength<T>(), val).ptr;
  }
}

// The link part of a node line is "<nil>" or "0x" and up to one hex digit
// per nibble of an address.
inline constexpr std::size_t kMaxLinkLength = 2 + 2 * sizeof(std::uintptr_t);

// Writes the link part of a node line at `out`, which has room for
// kMaxLinkLength characters; returns the end of what it wrote.
inline char* FormatLink(char* out, const void* next) noexcept {
  if (next == nullptr) {
    const std::string_view nil = "<nil>";
    return nil.copy(out, nil.size()) + out;
  }
  *out++ = '0';
  *out++ = 'x';
  return std::to_chars(out, out + kMaxLinkLength - 2, reinterpret_cast<std::uintptr_t>(next), 16)
      .ptr;
}

// What follows the value on a node line: " ", the link, "}" and the line
// feed.
inline constexpr std::size_t kMaxLineEndLength = 1 + kMaxLinkLength + 2;

// Writes the end of a node line at `out`, which has room for
// kMaxLineEndLength characters; returns the end of what it wrote.
inline char* FormatLineEnd(char* out, const void* next) noexcept {
  *out++ = ' ';
  out = FormatLink(out, next);
  *out++ = '}';
  *out++ = '\n';
  return out;
}

// Composes a node line around a value's text of any length and writes it.
// Keeps its buffer from one line to the next.
class TextLine {
 public:
  void Write(std::string_view valueText, const void* next) {
    line_.assign(1, '{');
    line_ += valueText;
    char end[kMaxLineEndLength];
    line_.append(end, FormatLineEnd(end, next));
    WriteLine(line_);
  }

 private:
  std::string line_;
};

// Composes and writes the lines of one dump, keeping its scratch space from
// one line to the next. This one serves the types that print through their
// operator<<.
template <class T>
class NodeLineWriter {
 public:
  NodeLineWriter() { defaults_.imbue(std::locale::classic()); }

  void Write(const T& val, const void* next) {
    // Empty the buffer but keep its capacity.
    std::string text = std::move(buffer_).str();
    text.clear();
    buffer_.str(std::move(text));
    // Whatever the last value left in the stream, this one starts afresh.
    out_.clear();
    out_.copyfmt(defaults_);
    out_ << val;
    line_.Write(buffer_.view(), next);
  }

 private:
  std::stringbuf buffer_;
  std::ostream out_{&buffer_};
  std::ios defaults_{nullptr};  // the format state every value starts from
  TextLine line_;
};

template <CharString T>
class NodeLineWriter<T> {
 public:
  void Write(std::string_view val, const void* next) { line_.Write(val, next); }

 private:
  TextLine line_;
};

// Numbers, bool and char: composed on the stack, no stream, no allocation.
template <ShortText T>
class NodeLineWriter<T> {
 public:
  void Write(T val, const void* next) {
    char* end = line_;
    *end++ = '{';
    end = FormatLineEnd(FormatValue(end, val), next);
    WriteLine({line_, static_cast<std::size_t>(end - line_)});
  }

 private:
  static constexpr std::size_t kMaxLineLength = 1 + MaxValueLength<T>() + kMaxLineEndLength;
  char line_[kMaxLineLength];
};

}  // namespace detail
}  // namespace linked

#endif  // LINKED_LIST_TEXT_FORM_HPP_
