// SPDX-License-Identifier: MIT
// The text form of a node: "{", its value, one space, the address of its
// successor as "0x" and lowercase hexadecimal or "<nil>" on the last node,
// "}", and a line feed. Included by list/node.hpp.
//
// Values print as C++20's std::format("{}", value) prints them by default:
// - every integer type in plain decimal, signed char and unsigned char (so
//   int8_t and uint8_t) and __int128 included;
// - float, double and long double as the shortest text that reads back as
//   the same value: 0.30000000000000004, 1234567, 1e+300, -0, inf, nan, at
//   the full width of each type, long double included;
// - bool as true or false, char as the character itself, std::string and
//   std::string_view as they are;
// - any other type as its operator<< writes it, into a stream that starts
//   every line in its default state (flags, precision, fill, the classic
//   locale, no error), so that nothing one value does to the stream reaches
//   the next line.
// wchar_t, char8_t, char16_t and char32_t, and pointers to them, which C++20
// gives no operator<< to a narrow stream, are not Printable anywhere, even
// where a library still prints them as numbers or addresses.
#ifndef LINKED_LIST_TEXT_FORM_HPP_
#define LINKED_LIST_TEXT_FORM_HPP_

// Below C++20 the concepts further on fail with errors that never say why;
// list/node.hpp checks first when it is the header included.
#if !defined(LINKED_LIST_NODE_HPP_) && ((defined(_MSVC_LANG) && _MSVC_LANG < 202002L) || \
                                        (!defined(_MSVC_LANG) && __cplusplus < 202002L))
#error "linked needs C++20: compile with -std=c++20 or later (MSVC: /std:c++20)"
#endif

#include <cfenv>
#include <cfloat>
#include <charconv>
#include <cmath>
#include <concepts>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <ios>
#include <limits>
#include <locale>
#include <ostream>
#include <streambuf>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <version>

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

template <class T>
concept WideCharacter = std::same_as<T, wchar_t> || std::same_as<T, char8_t> ||
    std::same_as<T, char16_t> || std::same_as<T, char32_t>;

// C++20 deletes the operator<< of these for a narrow stream; some libraries
// still print the characters as numbers and the strings as addresses.
template <class T>
concept WideText = WideCharacter<std::remove_cv_t<T>> ||
    (std::is_pointer_v<std::remove_cv_t<T>>&&
         WideCharacter<std::remove_cv_t<std::remove_pointer_t<std::remove_cv_t<T>>>>);

// The character types and bool are integral types but no numbers to print.
template <class T>
concept DecimalInteger = Integer128<T> ||
    (std::integral<T> && !std::same_as<T, bool> && !std::same_as<T, char> && !WideCharacter<T>);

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
concept Printable =
    !detail::WideText<T> && (detail::ShortText<std::remove_cv_t<T>> ||
                             detail::CharString<std::remove_cv_t<T>> || detail::Streamable<T>);

namespace detail {

// Whether T is Printable, for the dumps of Node<T>; where it is not, says in
// one sentence what to do, first thing in the compiler's error.
template <class T>
consteval bool HasTextForm() {
  static_assert(!WideText<T>,
                "linked::Node<T>::GoToEndWithOutput has no text form for wide characters: "
                "store them as char or as UTF-8 in a std::string");
  static_assert(WideText<T> || Printable<T>,
                "linked::Node<T>::GoToEndWithOutput needs a text form for T: "
                "give T an operator<<(std::ostream&, const T&)");
  return Printable<T>;
}

// Where the library's std::to_chars gives long double its own shortest form.
// Others (libc++ 14 among them) lack it or go through double, which loses
// the digits of a long double wider than double.
#if defined(__cpp_lib_to_chars) && __cpp_lib_to_chars >= 201611L
inline constexpr bool kLibraryFormatsLongDouble = true;
#else
inline constexpr bool kLibraryFormatsLongDouble = false;
#endif
inline constexpr bool kLongDoubleIsWider = LDBL_MANT_DIG > DBL_MANT_DIG;

// The digits of the largest decimal exponent of a T in scientific form, at
// least two as printf writes them: that of its largest value or of its
// smallest subnormal one, whose exponent lies at most max_digits10 below
// min_exponent10.
template <class T>
consteval std::size_t ExponentDigits() {
  int largest = std::numeric_limits<T>::max_exponent10;
  if (std::numeric_limits<T>::max_digits10 - std::numeric_limits<T>::min_exponent10 > largest) {
    largest = std::numeric_limits<T>::max_digits10 - std::numeric_limits<T>::min_exponent10;
  }
  std::size_t digits = 0;
  for (; largest != 0; largest /= 10) {
    ++digits;
  }
  return digits < 2 ? 2 : digits;
}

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
    // up to max_digits10 digits and their point, "e-" and the exponent.
    return 1 + std::numeric_limits<T>::max_digits10 + 1 + 2 + ExponentDigits<T>();
  }
}

#ifdef __SIZEOF_INT128__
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
#endif

// Whether std::to_chars writes the positive number 0.d1d2...dn times
// 10^(exponent + 1), with n = `count` digits and no trailing zero, in fixed
// notation: unless the scientific one ("d.ddde+XX") is shorter.
constexpr bool FixedIsNoLonger(int count, int exponent) noexcept {
  const int magnitude = exponent < 0 ? -exponent : exponent;
  const int exponentDigits = magnitude >= 1000 ? 4 : magnitude >= 100 ? 3 : 2;
  const int scientificLength = count + (count > 1 ? 1 : 0) + 2 + exponentDigits;
  int fixedLength = 2 - exponent - 1 + count;  // "0.", the zeros, the digits
  if (exponent >= 0) {
    fixedLength = count <= exponent + 1 ? exponent + 1 : count + 1;
  }
  return fixedLength <= scientificLength;
}

// Writes that number, its digits at `digits`, at `out` as std::to_chars
// writes its shortest form; returns the end of what it wrote.
inline char* LayOutDigits(char* out, const char* digits, int count, int exponent) noexcept {
  const int magnitude = exponent < 0 ? -exponent : exponent;
  if (FixedIsNoLonger(count, exponent)) {
    if (exponent < 0) {
      *out++ = '0';
      *out++ = '.';
      for (int zeros = -exponent - 1; zeros > 0; --zeros) {
        *out++ = '0';
      }
      return std::char_traits<char>::copy(out, digits, static_cast<std::size_t>(count)) + count;
    }
    for (int i = 0; i < count || i <= exponent; ++i) {
      if (i == exponent + 1) {
        *out++ = '.';
      }
      *out++ = i < count ? digits[i] : '0';
    }
    return out;
  }
  *out++ = digits[0];
  if (count > 1) {
    *out++ = '.';
    out = std::char_traits<char>::copy(out, digits + 1, static_cast<std::size_t>(count - 1)) +
          (count - 1);
  }
  *out++ = 'e';
  *out++ = exponent < 0 ? '-' : '+';
  if (magnitude < 10) {
    *out++ = '0';
  }
  return std::to_chars(out, out + 4, magnitude).ptr;
}

// Whether the decimal with the `count` digits at `digits` and the exponent
// of LayOutDigits reads back as `val`. Written without a decimal point,
// which strtold would read by the C locale.
inline bool ReadsBack(const char* digits, int count, int exponent, long double val) noexcept {
  char text[std::numeric_limits<long double>::max_digits10 + 8];
  char* end = std::char_traits<char>::copy(text, digits, static_cast<std::size_t>(count)) + count;
  *end++ = 'e';
  end = std::to_chars(end, text + sizeof text - 1, exponent - (count - 1)).ptr;
  *end = '\0';
  return std::strtold(text, nullptr) == val;
}

// Writes the shortest text of `val` that reads back as `val`, found by trial
// where the library cannot format long double itself: for one significant
// digit after another, the decimal that snprintf rounds `val` to, or the
// next one up when that falls short below a power of two (whose gap below is
// half its gap above), until strtold reads one back as `val`. Laid out as
// std::to_chars would, which writes an integer in fixed notation with all
// its digits. `out` has room for MaxValueLength<long double>()
// characters. snprintf and strtold round in the caller's rounding mode, so
// the trial runs in the default one, to nearest, as to_chars always does.
// Costs up to max_digits10 snprintf calls and twice as many strtold calls.
inline char* FormatLongDoubleByRoundTrip(char* out, long double val) noexcept {
  // Sets rounding to nearest while it lives, and then the caller's mode back.
  class NearestRounding {
   public:
    NearestRounding() noexcept {
      if (saved_ != FE_TONEAREST) {
        static_cast<void>(std::fesetround(FE_TONEAREST));
      }
    }
    NearestRounding(const NearestRounding&) = delete;
    NearestRounding& operator=(const NearestRounding&) = delete;
    ~NearestRounding() {
      if (saved_ != FE_TONEAREST) {
        static_cast<void>(std::fesetround(saved_));
      }
    }

   private:
    int saved_ = std::fegetround();
  } const nearest;
  if (std::signbit(val)) {
    *out++ = '-';
    val = -val;
  }
  if (std::isnan(val) || std::isinf(val)) {
    const std::string_view text = std::isnan(val) ? "nan" : "inf";
    return text.copy(out, text.size()) + out;
  }
  if (val == 0) {
    *out++ = '0';
    return out;
  }
  constexpr int kMaxDigits = std::numeric_limits<long double>::max_digits10;
  char digits[kMaxDigits];
  int count = 0;
  int exponent = 0;
  for (int precision = 1; precision <= kMaxDigits; ++precision) {
    // "d.ddde-XXXX": its decimal point is the C locale's, perhaps several
    // bytes long, so only the digits and the exponent are read from it.
    char text[MaxValueLength<long double>() + 8];
    static_cast<void>(std::snprintf(text, sizeof text, "%.*Le", precision - 1, val));
    const char* in = text;
    for (count = 0; *in != 'e' && *in != '\0'; ++in) {
      if (*in >= '0' && *in <= '9' && count < kMaxDigits) {
        digits[count++] = *in;
      }
    }
    const bool negative = *in == 'e' && in[1] == '-';
    in += *in == 'e' ? 2 : 0;
    exponent = 0;
    for (; *in >= '0' && *in <= '9'; ++in) {
      exponent = exponent * 10 + (*in - '0');
    }
    exponent = negative ? -exponent : exponent;
    const long double back = std::strtold(text, nullptr);
    if (back == val) {
      break;
    }
    if (back < val) {
      // The next decimal up, carrying into a new leading digit if need be.
      int last = count - 1;
      for (; last >= 0 && digits[last] == '9'; --last) {
        digits[last] = '0';
      }
      if (last >= 0) {
        ++digits[last];
      } else {
        digits[0] = '1';
        ++exponent;
      }
      if (ReadsBack(digits, count, exponent, val)) {
        break;
      }
    }
  }
  while (count > 1 && digits[count - 1] == '0') {
    --count;
  }
  if (exponent + 1 > count && FixedIsNoLonger(count, exponent)) {
    // An integer whose shortest digits end in zeros: to_chars writes all its
    // digits instead, as printf's %f does.
    char text[MaxValueLength<long double>() + 1];
    const int length = std::snprintf(text, sizeof text, "%.0Lf", val);
    if (length > 0 && static_cast<std::size_t>(length) < sizeof text) {
      return std::char_traits<char>::copy(out, text, static_cast<std::size_t>(length)) + length;
    }
  }
  return LayOutDigits(out, digits, count, exponent);
}

// Writes the shortest text of the float, double or long double `val` that
// reads back as `val`, at `out`, which has room for MaxValueLength<T>()
// characters; returns the end of what it wrote. Every NaN prints as nan or
// -nan, as std::format prints it, where a library writes nan(snan) for a
// signaling one.
template <StandardFloat T>
char* FormatFloat(char* out, T val) noexcept {
  if (std::isnan(val)) {
    const std::string_view text = std::signbit(val) ? "-nan" : "nan";
    return text.copy(out, text.size()) + out;
  }
  if constexpr (std::same_as<T, long double> && !kLibraryFormatsLongDouble) {
    if constexpr (kLongDoubleIsWider) {
      return FormatLongDoubleByRoundTrip(out, val);
    } else {
      // As wide as double, so double's shortest form is exact.
      return std::to_chars(out, out + MaxValueLength<T>(), static_cast<double>(val)).ptr;
    }
  } else {
    // Without a precision, to_chars writes the shortest exact form.
    return std::to_chars(out, out + MaxValueLength<T>(), val).ptr;
  }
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
#ifdef __SIZEOF_INT128__
    return FormatInteger128(out, val);
#endif
  } else if constexpr (StandardFloat<T>) {
    return FormatFloat(out, val);
  } else {
    // Without a base, to_chars writes plain decimal.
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

  // pbump takes an int; a line may be longer.
  void Advance(std::size_t count) {
    constexpr int kStep = std::numeric_limits<int>::max();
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

// Composes the lines of one dump and hands each whole to a sink, a callable
// that takes the line as a std::string_view and returns whether to go on.
// Keeps its scratch space from one line to the next. This one serves the
// types that print through their operator<<.
template <class T>
class NodeLineWriter {
 public:
  NodeLineWriter() { defaults_.imbue(std::locale::classic()); }

  template <class Sink>
  bool Write(const T& val, const void* next, Sink& sink) {
    buffer_.Clear();
    buffer_.Append("{");
    // Whatever the last value left in the stream, this one starts afresh.
    out_.clear();
    out_.copyfmt(defaults_);
    out_ << val;
    buffer_.RethrowFailure();
    char end[kMaxLineEndLength];
    buffer_.Append({end, static_cast<std::size_t>(FormatLineEnd(end, next) - end)});
    return sink(buffer_.Text());
  }

 private:
  LineBuffer buffer_;
  std::ostream out_{&buffer_};
  std::ios defaults_{nullptr};  // the format state every value starts from
};

template <CharString T>
class NodeLineWriter<T> {
 public:
  template <class Sink>
  bool Write(std::string_view val, const void* next, Sink& sink) {
    buffer_.Clear();
    buffer_.Append("{");
    buffer_.Append(val);
    char end[kMaxLineEndLength];
    buffer_.Append({end, static_cast<std::size_t>(FormatLineEnd(end, next) - end)});
    return sink(buffer_.Text());
  }

 private:
  LineBuffer buffer_;
};

// Numbers, bool and char: composed on the stack, no stream, no allocation.
template <ShortText T>
class NodeLineWriter<T> {
 public:
  template <class Sink>
  bool Write(T val, const void* next, Sink& sink) {
    char* end = line_;
    *end++ = '{';
    end = FormatLineEnd(FormatValue(end, val), next);
    return sink(std::string_view(line_, static_cast<std::size_t>(end - line_)));
  }

 private:
  static constexpr std::size_t kMaxLineLength = 1 + MaxValueLength<T>() + kMaxLineEndLength;
  char line_[kMaxLineLength];
};

// The sink of the dump to standard output: each line in a write call of its
// own, failures ignored.
struct StdoutSink {
  bool operator()(std::string_view line) const {
    WriteLine(line);
    return true;
  }
};

// The sink of the dump to a stream: each line through the stream's
// unformatted write, so that its format state cannot bend the line. Stops
// the dump once the stream is no longer good, leaving its state to the
// caller; the stream throws only where its exception mask says so.
struct StreamSink {
  std::ostream* out;
  bool operator()(std::string_view line) const {
    return out->write(line.data(), static_cast<std::streamsize>(line.size())).good();
  }
};

// Hands `sink` the line of `first` and of every node behind it, in order,
// until it returns false. `NodeType` is Node<T>.
template <class T, class NodeType, class Sink>
void WriteLines(const NodeType* first, Sink sink) {
  NodeLineWriter<std::remove_cv_t<T>> writer{};
  for (const NodeType* currPos = first; currPos != nullptr; currPos = currPos->next) {
    if (!writer.Write(currPos->val, currPos->next, sink)) {
      return;
    }
  }
}

// The same into a stream, from which a stream that is not good takes nothing:
// no value is even composed for it.
template <class T, class NodeType>
void WriteLinesTo(std::ostream& out, const NodeType* first) {
  if (out.good()) {
    WriteLines<T>(first, StreamSink{&out});
  }
}

}  // namespace detail
}  // namespace linked

#endif  // LINKED_LIST_TEXT_FORM_HPP_
