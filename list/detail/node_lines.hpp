// SPDX-License-Identifier: MIT
// A node's line: "{", its value, one space, the address of its successor as
// "0x" and lowercase hexadecimal or "<nil>" on the last node, "}", and a line
// feed; composed whole and handed to a sink, standard output or a stream.
// What each value prints as is listed in list/printable.hpp. Included by
// list/node.hpp.
#ifndef LINKED_LIST_DETAIL_NODE_LINES_HPP_
#define LINKED_LIST_DETAIL_NODE_LINES_HPP_

#include <cfloat>
#include <charconv>
#include <cmath>
#include <cstddef>
#include <ios>
#include <locale>
#include <ostream>
#include <string_view>
#include <type_traits>
#include <version>

#include "list/detail/line_buffer.hpp"
#include "list/detail/long_double_trial.hpp"
#include "list/detail/number_text.hpp"
#include "list/line_writer.hpp"
#include "list/printable.hpp"

namespace linked {
namespace detail {

// Where the library's std::to_chars gives long double its own shortest form.
// Others (libc++ 14 among them) lack it or go through double, which loses
// the digits of a long double wider than double.
#if defined(__cpp_lib_to_chars) && __cpp_lib_to_chars >= 201611L
inline constexpr bool kLibraryFormatsLongDouble = true;
#else
inline constexpr bool kLibraryFormatsLongDouble = false;
#endif
inline constexpr bool kLongDoubleIsWider = LDBL_MANT_DIG > DBL_MANT_DIG;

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
// own, failures ignored. Made as the dump starts, which is when stdio's text
// for stdout is flushed.
struct StdoutSink {
  StdoutLines out;
  bool operator()(std::string_view line) const {
    out.Write(line);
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

#endif  // LINKED_LIST_DETAIL_NODE_LINES_HPP_
