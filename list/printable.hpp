// SPDX-License-Identifier: MIT
// linked::Printable: what the dump needs of an element type, and the families
// of types whose text the list writes itself. Included by the headers that
// print, and by list/node.hpp.
//
// Values print as C++20's std::format("{}", value) prints them by default:
// - every integer type in plain decimal, signed char and unsigned char (so
//   int8_t and uint8_t) and __int128 included;
// - float, double and long double as the shortest text that reads back as
//   the same value: 0.30000000000000004, 1234567, 1e+300, -0, inf, nan, at
//   the full width of each type, long double included;
// - bool as true or false, char as the character itself, std::string and
//   std::string_view (and any std::basic_string or std::basic_string_view of
//   char, a std::pmr::string say) as they are;
// - any other type as its operator<< writes it, into a stream that starts
//   every line in its default state (flags, precision, fill, the classic
//   locale, no error), so that nothing one value does to the stream reaches
//   the next line.
// wchar_t, char8_t, char16_t and char32_t, and pointers to them, which C++20
// gives no operator<< to a narrow stream, are not Printable anywhere, even
// where a library still prints them as numbers or addresses.
//
// Only std::ostream's name is needed here, from <iosfwd>: a type is
// Streamable when an operator<< for it is declared, and the stream is used
// only where a dump is instantiated (list/detail/stream_lines.hpp). So a type
// that prints through the standard library's own operator<< (a pointer, an
// unscoped enumeration) is Printable only where <ostream> is included.
#ifndef LINKED_LIST_PRINTABLE_HPP_
#define LINKED_LIST_PRINTABLE_HPP_

#include "list/detail/require_cxx20.hpp"

#include <concepts>
#include <cstddef>
#include <iosfwd>
#include <type_traits>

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

// Values that are text already: std::string and std::string_view, and every
// other std::basic_string and std::basic_string_view of char with the
// standard traits (a std::pmr::string), as std::format prints them. Told by
// their traits and members, so that the list needs neither header: <iosfwd>
// declares std::char_traits.
template <class T>
concept CharString = requires(const T& text) {
  typename T::traits_type;
  { text.data() } -> std::same_as<const char*>;
  { text.size() } -> std::same_as<std::size_t>;
}
&&std::same_as<typename T::traits_type, std::char_traits<char>>;

// The types whose text the list composes itself, with no stream.
template <class T>
concept BuiltInText = ShortText<std::remove_cv_t<T>> || CharString<std::remove_cv_t<T>>;

template <class T>
concept Streamable = requires(std::ostream& out, const T& value) {
  out << value;
};

}  // namespace detail

// What GoToEndWithOutput needs of an element type: a text form, built in
// (numbers, bool, char, strings) or written by its operator<<. Every other
// operation works without one. A const element prints as its plain type.
template <class T>
concept Printable = !detail::WideText<T> && (detail::BuiltInText<T> || detail::Streamable<T>);

namespace detail {

// Whose dump a check is made for, so that its error names the type the dump
// was called on.
enum class DumpOf { kNode, kChain };

// The two sentences for a T that a dump of `owner`, "Node" or "Chain", cannot
// print.
#define LINKED_TEXT_FORM_CHECKS(owner)                                                        \
  static_assert(!WideText<T>, "linked::" owner                                                \
                              "<T>::GoToEndWithOutput has no text form for wide characters: " \
                              "store them as char or as UTF-8 in a std::string");             \
  static_assert(WideText<T> || Printable<T>,                                                  \
                "linked::" owner                                                              \
                "<T>::GoToEndWithOutput needs a text form for T: "                            \
                "give T an operator<<(std::ostream&, const T&), and include <ostream> where " \
                "the dump is called")

// Whether T is Printable, for the dumps of Node<T> and Chain<T>; where it is
// not, says in one sentence what to do, first thing in the compiler's error.
template <class T, DumpOf kOwner>
consteval bool HasTextForm() {
  if constexpr (kOwner == DumpOf::kChain) {
    LINKED_TEXT_FORM_CHECKS("Chain");
  } else {
    LINKED_TEXT_FORM_CHECKS("Node");
  }
  return Printable<T>;
}

#undef LINKED_TEXT_FORM_CHECKS

}  // namespace detail
}  // namespace linked

#endif  // LINKED_LIST_PRINTABLE_HPP_
