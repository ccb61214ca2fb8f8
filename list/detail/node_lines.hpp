// SPDX-License-Identifier: MIT
// A node's line: "{", its value, one space, the address of its successor as
// "0x" and lowercase hexadecimal or "<nil>" on the last node, "}", and a line
// feed; composed whole and handed to a sink, standard output or a stream,
// and the one walk that dumps a chain of either kind. What each value prints
// as is listed in list/printable.hpp: numbers, bool and char get their text
// from list/detail/number_text.hpp, strings are copied, and the rest print
// through their operator<< (list/detail/stream_lines.hpp). Included by
// list/plain_node.hpp and list/chain.hpp.
#ifndef LINKED_LIST_DETAIL_NODE_LINES_HPP_
#define LINKED_LIST_DETAIL_NODE_LINES_HPP_

#include <cstddef>
#include <type_traits>

#include "list/detail/line_buffer.hpp"
#include "list/detail/node_walks.hpp"
#include "list/detail/number_text.hpp"
#include "list/detail/stdout_lines.hpp"
#include "list/detail/stream_lines.hpp"
#include "list/printable.hpp"

namespace linked {
namespace detail {

// What follows the value on a node line: " ", the link ("<nil>" or an
// address), "}" and the line feed.
inline constexpr std::size_t kMaxLineEndLength = 1 + kMaxAddressLength + 2;

// Writes the end of a node line whose successor is at `next` at `out`, which
// has room for kMaxLineEndLength characters; returns the end of what it
// wrote.
inline char* FormatLineEnd(char* out, const void* next) noexcept {
  *out++ = ' ';
  out = next == nullptr ? CopyText(out, "<nil>") : FormatAddress(out, next);
  *out++ = '}';
  *out++ = '\n';
  return out;
}

// Appends that end to `line`, a line of unbounded length.
template <class Line>
void AppendLineEnd(Line& line, const void* next) {
  char end[kMaxLineEndLength];
  line.Append({end, static_cast<std::size_t>(FormatLineEnd(end, next) - end)});
}

// Composes the lines of one dump and hands each whole to a sink, a callable
// that takes the line as Text and returns whether to go on.
// Keeps its scratch space from one line to the next. This one serves the
// types that print through their operator<<, in a stream.
template <class T>
class NodeLineWriter {
 public:
  template <class Sink>
  bool Write(const T& val, const void* next, Sink& sink) {
    line_.Clear();
    line_.Append("{");
    line_.AppendValue(val);
    AppendLineEnd(line_, next);
    return sink(line_.Line());
  }

 private:
  StreamLine<T> line_;
};

// Strings: copied into a line that grows as needed, no stream.
template <CharString T>
class NodeLineWriter<T> {
 public:
  template <class Sink>
  bool Write(const T& val, const void* next, Sink& sink) {
    line_.Clear();
    line_.Append("{");
    line_.Append({val.data(), val.size()});
    AppendLineEnd(line_, next);
    return sink(line_.Line());
  }

 private:
  LineBuffer line_;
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

// Whether the lines of T can be composed in this unit for a dump of
// `kOwner`: always for the types the list prints itself, and where
// std::ostream is defined for the rest.
template <class T, DumpOf kOwner>
consteval bool ComposableHere() {
  if constexpr (BuiltInText<T>) {
    return true;
  } else {
    return ValueStreamDefined<T, kOwner>();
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

// The one walk of every dump, a Node's or a Chain's, to standard output or
// to a stream: hands `sink` the line of `first` and of every node behind
// it, in order, until it returns false. `shown(next)` is the address that a
// line gives for the node `next` that follows: the node itself for a Node,
// its value for a Chain. `NodeType` is any node with a `val` of type T and
// a `next` as NextOf takes it.
template <class T, DumpOf kOwner, class NodeType, class Shown, class Sink>
void WriteLines(const NodeType* first, Shown shown, Sink sink) {
  using Value = std::remove_cv_t<T>;
  if constexpr (ComposableHere<Value, kOwner>()) {
    NodeLineWriter<Value> writer{};
    for (const NodeType* currPos = first; currPos != nullptr; currPos = NextOf(currPos)) {
      const NodeType* const next = NextOf(currPos);
      if (!writer.Write(currPos->val, next == nullptr ? nullptr : shown(next), sink)) {
        return;
      }
    }
  }
}

// The same into `out`, a std::ostream, from which a stream that is not good
// takes nothing: no value is even composed for it. `Stream` is deduced so
// that the stream is used only where the dump is instantiated.
template <class T, DumpOf kOwner, class Stream, class NodeType, class Shown>
void WriteLinesTo(Stream& out, const NodeType* first, Shown shown) {
  if constexpr (StreamDefined<Stream, kOwner>()) {
    if (out.good()) {
      WriteLines<T, kOwner>(first, shown, StreamSink<Stream>{&out});
    }
  }
}

}  // namespace detail
}  // namespace linked

#endif  // LINKED_LIST_DETAIL_NODE_LINES_HPP_
