// SPDX-License-Identifier: MIT
// What of the dump needs a stream: the text of a value printed by its
// operator<<, which writes into a std::ostream, the sink that hands lines to
// a caller's std::ostream, and the sentences that ask for <ostream> where it
// is missing. Included by list/detail/node_lines.hpp.
//
// Only <iosfwd> is included, which names the stream types without defining
// them: <ostream> costs more to compile than all of the rest of the list,
// and a unit that dumps numbers or strings to standard output needs none of
// it. Every use of the stream types here is dependent on a template
// parameter, so it is checked only where a dump that needs a stream is
// instantiated: by a unit that holds a stream, or that prints a value whose
// operator<< its author wrote with <ostream>. Where std::ostream is still
// only declared there, a static_assert says in one sentence to include it.
#ifndef LINKED_LIST_DETAIL_STREAM_LINES_HPP_
#define LINKED_LIST_DETAIL_STREAM_LINES_HPP_

#include <cstddef>
#include <exception>
#include <iosfwd>
#include <utility>

#include "list/detail/line_buffer.hpp"
#include "list/detail/standard_parts.hpp"
#include "list/printable.hpp"

namespace linked {
namespace detail {

// The stream types, named through T so that nothing about them is looked up
// before a dump for T is instantiated.
template <class T>
struct StreamTypes {
  using ostream = std::ostream;
  using ios = std::ios;
  using streambuf = std::streambuf;
};

template <class Type>
concept Defined = requires {
  sizeof(Type);
};

// Whether std::ostream is defined for a dump of `kOwner` that prints T
// through its operator<<; where it is not, says so in one sentence. A dump
// stops the compile where this is false, so every unit that compiles has
// seen the same definition: no two units can disagree on what the dump does.
template <class T, DumpOf kOwner>
consteval bool ValueStreamDefined() {
  constexpr bool kDefined = Defined<typename StreamTypes<T>::ostream>;
  if constexpr (kOwner == DumpOf::kChain) {
    static_assert(kDefined,
                  "linked::Chain<T>::GoToEndWithOutput prints T through its operator<<, which "
                  "needs std::ostream defined: include <ostream> where the dump is called");
  } else {
    static_assert(kDefined,
                  "linked::Node<T>::GoToEndWithOutput prints T through its operator<<, which "
                  "needs std::ostream defined: include <ostream> where the dump is called");
  }
  return kDefined;
}

// The same for a dump of `kOwner` into a caller's stream of type `Stream`.
template <class Stream, DumpOf kOwner>
consteval bool StreamDefined() {
  if constexpr (kOwner == DumpOf::kChain) {
    static_assert(Defined<Stream>,
                  "linked::Chain<T>::GoToEndWithOutput(std::ostream&) needs std::ostream "
                  "defined: include <ostream> where the dump is called");
  } else {
    static_assert(Defined<Stream>,
                  "linked::Node<T>::GoToEndWithOutput(std::ostream&) needs std::ostream "
                  "defined: include <ostream> where the dump is called");
  }
  return Defined<Stream>;
}

// The buffer of the stream a value's operator<< writes to: it appends
// whatever the stream hands it to the line. It keeps no put area, so each
// insertion is one virtual call and no text waits in the stream.
template <class T>
class ValueBuffer : public StreamTypes<T>::streambuf {
  using Base = typename StreamTypes<T>::streambuf;
  // std::streamsize, which libc++'s <iosfwd> leaves undeclared.
  using Size = decltype(std::declval<Base&>().sputn(nullptr, 0));

 public:
  using typename Base::int_type;
  using typename Base::traits_type;

  void Clear() noexcept { line_.Clear(); }
  void Append(Text text) { line_.Append(text); }
  [[nodiscard]] Text Line() const noexcept { return line_.Line(); }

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
    const char text = traits_type::to_char_type(ch);
    Keep({&text, 1});
    return ch;
  }

  Size xsputn(const char* text, Size count) override {
    if (count <= 0) {
      return 0;
    }
    Keep({text, static_cast<std::size_t>(count)});
    return count;
  }

 private:
  void Keep(Text text) {
#if __cpp_exceptions
    try {
      line_.Append(text);
    } catch (...) {
      // The stream writing here catches this and only sets its badbit; kept
      // for RethrowFailure, so that the value's line is not written short.
      failure_ = std::current_exception();
      throw;
    }
#else
    line_.Append(text);
#endif
  }

  LineBuffer line_;
  // In every build, with or without exceptions, so that units built both
  // ways agree on this class's layout.
  std::exception_ptr failure_;
};

// A line composed in pieces, the values among them printed by their
// operator<<. Keeps its stream and its characters from one line to the next.
template <class T>
class StreamLine {
  // std::locale, named through the stream: <iosfwd> leaves it undeclared.
  using Locale = decltype(std::declval<typename StreamTypes<T>::ios&>().getloc());

 public:
  StreamLine() { defaults_.imbue(Locale::classic()); }

  void Clear() noexcept { buffer_.Clear(); }
  void Append(Text text) { buffer_.Append(text); }
  // Appends what `val`'s operator<< writes, into a stream in its default
  // state whatever the last value left in it; throws what growing the line
  // threw, which the stream itself would only have noted in its badbit.
  void AppendValue(const T& val) {
    out_.clear();
    out_.copyfmt(defaults_);
    out_ << val;
    buffer_.RethrowFailure();
  }
  [[nodiscard]] Text Line() const noexcept { return buffer_.Line(); }

 private:
  ValueBuffer<T> buffer_;
  typename StreamTypes<T>::ostream out_{std::addressof(buffer_)};
  typename StreamTypes<T>::ios defaults_{nullptr};  // the format state every value starts from
};

// The sink of the dump to a stream: each line through the stream's
// unformatted write, so that its format state cannot bend the line. Stops
// the dump once the stream is no longer good, leaving its state to the
// caller; the stream throws only where its exception mask says so.
template <class Stream>
struct StreamSink {
  // std::streamsize, as above.
  using Size = decltype(std::declval<Stream&>().width());

  Stream* out;
  bool operator()(Text line) const {
    return out->write(line.chars, static_cast<Size>(line.size)).good();
  }
};

}  // namespace detail
}  // namespace linked

#endif  // LINKED_LIST_DETAIL_STREAM_LINES_HPP_
