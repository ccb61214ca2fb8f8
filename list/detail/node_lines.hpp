// SPDX-License-Identifier: MIT
// A node's line: "{", its value, one space, the address of its successor as
// "0x" and lowercase hexadecimal or "<nil>" on the last node, "}", and a line
// feed; composed whole and handed to a sink, standard output or a stream.
// What each value prints as is listed in list/printable.hpp. Numbers, bool,
// char and strings are composed here without a stream; the rest, and the
// dump into a stream, are in list/detail/stream_lines.hpp. Included by
// list/node.hpp.
#ifndef LINKED_LIST_DETAIL_NODE_LINES_HPP_
#define LINKED_LIST_DETAIL_NODE_LINES_HPP_

#include <charconv>
#include <cstddef>
#include <type_traits>
#include <version>

#include "list/detail/line_buffer.hpp"
#include "list/detail/number_text.hpp"
#include "list/detail/stdout_lines.hpp"
#include "list/detail/stream_lines.hpp"
#include "list/printable.hpp"

// Where the library's std::to_chars gives long double its own shortest form.
// Others (libc++ 14 among them) lack it or go through double, which loses
// the digits of a long double wider than double: those find it by trial.
#if defined(__cpp_lib_to_chars) && __cpp_lib_to_chars >= 201611L
#define LINKED_LIBRARY_FORMATS_LONG_DOUBLE 1
#else
#include "list/detail/long_double_trial.hpp"
#define LINKED_LIBRARY_FORMATS_LONG_DOUBLE 0
#endif

namespace linked {
namespace detail {

inline constexpr bool kLibraryFormatsLongDouble = LINKED_LIBRARY_FORMATS_LONG_DOUBLE;
inline constexpr bool kLongDoubleIsWider =
    FloatFormat<long double>::kDigits > FloatFormat<double>::kDigits;

// Writes the shortest text of the float, double or long double `val` that
// reads back as `val`, at `out`, which has room for MaxValueLength<T>()
// characters; returns the end of what it wrote. Every NaN prints as nan or
// -nan, as std::format prints it, where a library writes nan(snan) for a
// signaling one.
template <StandardFloat T>
char* FormatFloat(char* out, T val) noexcept {
  if (IsNan(val)) {
    return SignBit(val) ? CopyText(out, "-nan") : CopyText(out, "nan");
  }
#if LINKED_LIBRARY_FORMATS_LONG_DOUBLE
  // Without a precision, to_chars writes the shortest exact form.
  return std::to_chars(out, out + MaxValueLength<T>(), val).ptr;
#else
  if constexpr (std::same_as<T, long double> && kLongDoubleIsWider) {
    return FormatLongDoubleByRoundTrip(out, val);
  } else if constexpr (std::same_as<T, long double>) {
    // As wide as double, so double's shortest form is exact.
    return std::to_chars(out, out + MaxValueLength<T>(), static_cast<double>(val)).ptr;
  } else {
    return std::to_chars(out, out + MaxValueLength<T>(), val).ptr;
  }
#endif
}

// Writes the text of `val` at `out`, which has room for MaxValueLength<T>()
// characters; returns the end of what it wrote.
template <ShortText T>
char* FormatValue(char* out, T val) noexcept {
  if constexpr (std::same_as<T, bool>) {
    return val ? CopyText(out, "true") : CopyText(out, "false");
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
// that takes the line as Text and returns whether to go on.
// Keeps its scratch space from one line to the next. This one serves the
// types that print through their operator<<, in a stream.
template <class T>
class NodeLineWriter : public StreamLineWriter<T> {};

// Strings: copied into a line that grows as needed, no stream.
template <CharString T>
class NodeLineWriter<T> {
 public:
  template <class Sink>
  bool Write(const T& val, const void* next, Sink& sink) {
    buffer_.Clear();
    buffer_.Append("{");
    buffer_.Append({val.data(), val.size()});
    char end[kMaxLineEndLength];
    buffer_.Append({end, static_cast<std::size_t>(FormatLineEnd(end, next) - end)});
    return sink(buffer_.Line());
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
    return sink(Text(line_, static_cast<std::size_t>(end - line_)));
  }

 private:
  static constexpr std::size_t kMaxLineLength = 1 + MaxValueLength<T>() + kMaxLineEndLength;
  char line_[kMaxLineLength];
};

// Whether the lines of T can be composed in this unit: always for the types
// the list prints itself, and where std::ostream is defined for the rest.
template <class T>
consteval bool ComposableHere() {
  if constexpr (BuiltInText<T>) {
    return true;
  } else {
    return ValueStreamDefined<T>();
  }
}

// The sink of the dump to standard output: each line in a write call of its
// own, failures ignored. Made as the dump starts, which is when stdio's text
// for stdout is flushed.
struct StdoutSink {
  StdoutLines out;
  bool operator()(Text line) const {
    out.Write(line);
    return true;
  }
};

// Returns the node behind `node`, or null. Its `next` may point to a
// NodeType or to a non-virtual base of it, a link type that several kinds
// of node share; either way the address is the successor node's own.
template <class NodeType>
constexpr const NodeType* NextOf(const NodeType* node) noexcept {
  return static_cast<const NodeType*>(node->next);
}

// Hands `sink` the line of `first` and of every node behind it, in order,
// until it returns false. `NodeType` is any node with a `val` of type T and
// a `next` as NextOf takes it.
template <class T, class NodeType, class Sink>
void WriteLines(const NodeType* first, Sink sink) {
  if constexpr (ComposableHere<std::remove_cv_t<T>>()) {
    NodeLineWriter<std::remove_cv_t<T>> writer{};
    for (const NodeType* currPos = first; currPos != nullptr; currPos = NextOf(currPos)) {
      if (!writer.Write(currPos->val, NextOf(currPos), sink)) {
        return;
      }
    }
  }
}

// The same into `out`, a std::ostream, from which a stream that is not good
// takes nothing: no value is even composed for it. `Stream` is deduced so
// that the stream is used only where the dump is instantiated.
template <class T, class NodeType, class Stream>
void WriteLinesTo(Stream& out, const NodeType* first) {
  if constexpr (StreamDefined<Stream>()) {
    if (out.good()) {
      WriteLines<T>(first, StreamSink<Stream>{&out});
    }
  }
}

}  // namespace detail
}  // namespace linked

#undef LINKED_LIBRARY_FORMATS_LONG_DOUBLE

#endif  // LINKED_LIST_DETAIL_NODE_LINES_HPP_
