// SPDX-License-Identifier: MIT
// The parts of <memory> and <iterator> that the list is built on: allocator
// traits, std::allocator, construct_at and destroy_at, to_address and
// addressof; iterator traits, tags and concepts, and range access
// (std::ranges::begin, end). Included by the list's headers; include
// list/node.hpp.
//
// On libstdc++, <memory> and <iterator> come with shared pointers, atomics,
// stream iterators and, through them, <ostream> and <string>: over 60,000
// lines for any unit that includes the list, against 16,000 for the files
// that hold these names. Where those files are found, they are taken alone,
// in the order libstdc++'s own <forward_list> takes them; every other
// library gets the public headers.
#ifndef LINKED_LIST_DETAIL_STANDARD_PARTS_HPP_
#define LINKED_LIST_DETAIL_STANDARD_PARTS_HPP_

#include <initializer_list>
#include <version>

#if defined(__GLIBCXX__) && __has_include(<bits/stl_iterator_base_types.h>) && \
    __has_include(<bits/stl_iterator.h>) && __has_include(<bits/allocator.h>) &&   \
    __has_include(<bits/alloc_traits.h>) && __has_include(<bits/ranges_base.h>)
// In this order: the later ones use what the earlier ones declare.
// clang-format off
#include <bits/stl_iterator_base_types.h>  // iterator_traits, the tags and concepts
#include <bits/stl_iterator.h>             // move_iterator, construct_at, to_address
#include <bits/allocator.h>                // allocator
#include <bits/alloc_traits.h>             // allocator_traits
#include <bits/ranges_base.h>              // ranges::begin, ranges::end
// clang-format on
#else
#include <iterator>
#include <memory>
#endif

#endif  // LINKED_LIST_DETAIL_STANDARD_PARTS_HPP_
