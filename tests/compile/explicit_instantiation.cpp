// SPDX-License-Identifier: MIT
// Compiles every member of Chain that is not a template, as an explicit
// instantiation does, for element types whose forward_list compiles so:
// one with no text form, one whose & is deleted, a tree of itself, and int
// in a unit without <ostream>, with std::allocator and with an allocator
// whose pointer is a class. (sort() and merge() compare with <, and
// remove() with ==, there as here, so each type has both.) It
// builds, or the test does not. Nothing else of the suite may be in this
// unit: GoogleTest brings <ostream>.
#include "fancy_allocator.hpp"
#include "list/node.hpp"

namespace linked_test {

struct NoTextForm {
  int v;
  bool operator==(const NoTextForm&) const = default;
  bool operator<(const NoTextForm& other) const { return v < other.v; }
};
struct NoAddress {
  int v;
  void operator&() const = delete;
  bool operator==(const NoAddress&) const = default;
  bool operator<(const NoAddress& other) const { return v < other.v; }
};
struct Tree {
  int v = 0;
  linked::Chain<Tree> kids;
  bool operator==(const Tree&) const = default;
  bool operator<(const Tree& other) const { return v < other.v; }
};

}  // namespace linked_test

template class linked::Chain<linked_test::NoTextForm>;
template class linked::Chain<linked_test::NoAddress>;
template class linked::Chain<linked_test::Tree>;
template class linked::Chain<int>;
template class linked::Chain<int, FancyAllocator<int>>;
template class linked::Chain<linked_test::NoTextForm, FancyAllocator<linked_test::NoTextForm>>;
