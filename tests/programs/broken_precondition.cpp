// SPDX-License-Identifier: MIT
// Breaks one precondition of the Chain, named by its argument, in a build
// with the checks on (list/detail/checks.hpp): run by hardened_test, which
// expects the one line that names it on stderr, nothing on stdout, and an
// abort. Exits 2 for a case it does not know, and 3 if the broken call
// returned.
#include <cstring>
#include <iterator>

#include "list/node.hpp"

namespace {

// Allocates as std::allocator does; two compare equal only when their ids
// do, so that a splice or a merge between them is one of nodes that the
// other chain could not free.
template <class T>
struct Apart {
  using value_type = T;
  int id = 0;
  Apart() = default;
  explicit Apart(int which) : id(which) {}
  template <class U>
  explicit(false) Apart(const Apart<U>& other) noexcept : id(other.id) {}
  T* allocate(std::size_t n) { return std::allocator<T>().allocate(n); }
  void deallocate(T* storage, std::size_t n) noexcept {
    std::allocator<T>().deallocate(storage, n);
  }
  friend bool operator==(const Apart&, const Apart&) = default;
};

using Chain = linked::Chain<int>;
using ApartChain = linked::Chain<int, Apart<int>>;

struct Case {
  const char* name;
  void (*breakIt)();
};

const Case kCases[] = {
    {"front", [] { static_cast<void>(Chain().front()); }},
    {"pop_front", [] { Chain().pop_front(); }},
    {"erase_after_end",
     [] {
       Chain chain{1};
       chain.erase_after(chain.end());
     }},
    {"erase_after_last",
     [] {
       Chain chain{1};
       chain.erase_after(chain.begin());
     }},
    {"erase_range_from_end",
     [] {
       Chain chain{1};
       chain.erase_after(chain.end(), chain.end());
     }},
    {"dereference_end", [] { static_cast<void>(*Chain{1}.end()); }},
    {"increment_end",
     [] {
       Chain chain{1};
       auto end = chain.end();
       ++end;
     }},
    {"insert_after_end",
     [] {
       Chain chain{1};
       chain.insert_after(chain.end(), 2);
     }},
    {"emplace_after_end",
     [] {
       Chain chain{1};
       chain.emplace_after(chain.end(), 2);
     }},
    {"splice_into_itself",
     [] {
       Chain chain{1, 2};
       chain.splice_after(chain.before_begin(), chain);
     }},
    {"splice_at_end",
     [] {
       Chain chain{1};
       Chain other{2};
       chain.splice_after(chain.end(), other);
     }},
    {"splice_after_last",
     [] {
       Chain chain{1};
       Chain other{2, 3};
       chain.splice_after(chain.begin(), other, std::next(other.begin()));
     }},
    {"splice_unequal",
     [] {
       ApartChain chain({1}, Apart<int>(1));
       ApartChain other({2}, Apart<int>(2));
       chain.splice_after(chain.begin(), other);
     }},
    {"merge_unequal",
     [] {
       ApartChain chain({1}, Apart<int>(1));
       ApartChain other({2}, Apart<int>(2));
       chain.merge(other);
     }},
    {"swap_unequal",
     [] {
       ApartChain chain({1}, Apart<int>(1));
       ApartChain other({2}, Apart<int>(2));
       chain.swap(other);
     }},
    // Under LINKED_DEBUG only: these walk.
    {"splice_range_holds_pos",
     [] {
       Chain chain{1, 2, 3, 4};
       // pos is the first of the elements that would move.
       chain.splice_after(chain.begin(), chain, chain.before_begin(), chain.end());
     }},
    {"splice_from_another_chain",
     [] {
       Chain chain{1, 2};
       Chain other{3, 4};
       chain.splice_after(chain.begin(), other, chain.begin());
     }},
    {"erase_range_backwards",
     [] {
       Chain chain{1, 2, 3, 4};
       chain.erase_after(std::next(chain.begin(), 2), chain.begin());
     }},
    {"merge_unsorted",
     [] {
       Chain chain{3, 1};
       Chain other{2};
       chain.merge(other);
     }},
};

}  // namespace

int main(int argc, char** argv) {
  for (const Case& each : kCases) {
    if (argc == 2 && std::strcmp(argv[1], each.name) == 0) {
      each.breakIt();
      return 3;
    }
  }
  return 2;
}
