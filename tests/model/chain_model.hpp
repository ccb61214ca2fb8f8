// SPDX-License-Identifier: MIT
// A Chain beside std::forward_list as its model: the same random steps on
// three chains and three forward_lists, compared after every step. Shared by
// chain_model_test.cpp, whose steps come from a seeded generator, and the
// fuzz target, whose steps come from the fuzzer's bytes.
//
// After each step every chain must hold what its model holds, know its size
// and its last element, and draw on the allocator its model draws on; every
// node from a counting allocator must belong to a chain. A step that
// relinks must leave each surviving node holding the value it held, and one
// that only relinks must allocate nothing. Allocations may be made to fail
// and comparisons to throw: the chain must then keep what the standard
// promises, and the model is brought back in line with it.
#ifndef LINKED_TESTS_CHAIN_MODEL_HPP_
#define LINKED_TESTS_CHAIN_MODEL_HPP_

#include <algorithm>
#include <compare>
#include <cstddef>
#include <cstdint>
#include <forward_list>
#include <initializer_list>
#include <iterator>
#include <map>
#include <memory>
#include <new>
#include <random>
#include <sstream>
#include <stdexcept>
#include <string>
#include <type_traits>
#include <utility>
#include <vector>

#include "counting_allocator.hpp"
#include "list/node.hpp"

namespace chain_model {

// Where a run's choices come from.
class Source {
 public:
  virtual ~Source() = default;
  // Returns a number in [0, bound), or 0 for a bound of 0.
  std::size_t Below(std::size_t bound) { return bound == 0 ? 0 : Next() % bound; }
  // Below(100) gives 0 to 99, so 0 percent never holds and 100 always does. A ByteSource that has
  // run dry gives 0, which makes every percentage above 0 hold.
  bool Chance(unsigned percent) { return Below(100) < percent; }
  // Whether the choices have run out, so that the run should end.
  [[nodiscard]] virtual bool Exhausted() const { return false; }

 private:
  // Below does not call this for a bound of 0, so such a draw uses up no choice.
  virtual std::uint32_t Next() = 0;
};

// The same choices for the same seed, on every platform.
class SeededSource final : public Source {
 public:
  explicit SeededSource(std::uint32_t seed) : engine_(seed) {}

 private:
  std::uint32_t Next() override { return static_cast<std::uint32_t>(engine_()); }
  // The standard fixes this engine's output for a given seed, but leaves the results of its
  // distributions to each library. Below narrows the number with % and so stays the same
  // everywhere.
  std::mt19937 engine_;
};

// A fuzzer's bytes, two per choice.
class ByteSource final : public Source {
 public:
  // Only borrows the bytes, which must outlive the source. A last odd byte is never used, as a
  // choice takes two.
  ByteSource(const std::uint8_t* data, std::size_t size) : data_(data), size_(size) {}
  [[nodiscard]] bool Exhausted() const override { return size_ < 2; }

 private:
  std::uint32_t Next() override {
    // A step that began with choices left may run out halfway. The rest of its draws then give 0
    // rather than reading past the end, and the run stops before the next step.
    if (Exhausted()) {
      return 0;
    }
    // Low byte first: 0x34 then 0x12 is 0x1234, or 4660. A choice is at most 65535, far above the
    // bounds drawn here.
    const auto choice = static_cast<std::uint32_t>(data_[0] | (data_[1] << 8));
    data_ += 2;
    size_ -= 2;
    return choice;
  }
  const std::uint8_t* data_;
  std::size_t size_;
};

// An element from a number. A third of the strings are too long to be kept
// inside a std::string, so that their moves and copies allocate.
template <class T>
T ValueFrom(std::uint32_t number);
template <>
inline std::int64_t ValueFrom<std::int64_t>(std::uint32_t number) {
  // Widened from an unsigned number, so elements made here are never negative.
  return number;
}
template <>
inline std::string ValueFrom<std::string>(std::uint32_t number) {
  // 4 becomes "4", while 3 becomes "3" and forty dots, 41 characters in all.
  std::string text = std::to_string(number);
  if (number % 3 == 0) {
    text.append(40, '.');
  }
  return text;
}

// An order that ties different values, so that a sort or a merge by it
// shows whether equal elements keep their order.
inline bool CoarseLess(std::int64_t left, std::int64_t right) { return left / 4 < right / 4; }
// Looks at the first character only, so "1", "12" and "17" tie. substr(0, 1) is valid on an empty
// string too, which resize can put in a chain.
inline bool CoarseLess(const std::string& left, const std::string& right) {
  return left.substr(0, 1) < right.substr(0, 1);
}
// Must tie exactly the values that CoarseLess leaves unordered: 4 to 7 are equal here, and 3 and 4
// are not.
inline bool CoarseEqual(std::int64_t left, std::int64_t right) { return left / 4 == right / 4; }
inline bool CoarseEqual(const std::string& left, const std::string& right) {
  return left.substr(0, 1) == right.substr(0, 1);
}

// Writes 1 and 2 as "[ 1 2 ]" and an empty range as "[ ]", for the history and for failure
// messages.
template <class Range>
std::string Describe(const Range& values) {
  std::ostringstream text;
  text << '[';
  for (const auto& value : values) {
    text << ' ' << value;
  }
  text << " ]";
  return text.str();
}

// Thrown by a comparison that is told to fail.
struct ComparisonFailed : std::runtime_error {
  ComparisonFailed() : std::runtime_error("comparison failed") {}
};

// What a step promises if it throws: nothing changes, the chains stay valid
// (with values the standard leaves open), or it never throws at all.
enum class Guarantee { kStrong, kBasic, kNoThrow };

// What a throwing comparison leaves: every element in place (in any order),
// or some removed and the rest in their order.
enum class AfterFailedComparison { kNotCompared, kSameElements, kSubsequence };

// A callable that Apply runs, taken by reference: a pointer to it and a
// function that calls it. Lighter to compile than std::function, which
// matters for a step template instantiated for every element type and
// allocator.
class Action {
 public:
  // Keeps only the callable's address, so the callable must outlive the Action. The lambda here
  // captures nothing and so converts to a plain function pointer, and it remembers F to cast the
  // address back. A const callable does not compile, as its address is no plain void pointer.
  template <class F>
  Action(F& action)  // NOLINT(google-explicit-constructor): steps pass their lambdas
      : object_(&action), call_([](void* object) { (*static_cast<F*>(object))(); }) {}
  void operator()() const { call_(object_); }

 private:
  void* object_;
  void (*call_)(void*);
};

// What a step is and promises.
struct StepKind {
  // Judged only when an allocation fails; a throwing comparison is judged by afterFailedComparison
  // instead. A step given as {} is all or nothing, keeps node values and may allocate, while
  // {kNoThrow, true, false} cannot fail, keeps node values and allocates nothing.
  Guarantee guarantee = Guarantee::kStrong;
  // A node that survives the step holds the value it held: the step only
  // links, unlinks and relinks.
  bool keepsNodeValues = true;
  // The step allocates nothing.
  bool allocates = true;
  // With this default, a comparison that throws during the step is itself reported as a failure.
  AfterFailedComparison afterFailedComparison = AfterFailedComparison::kNotCompared;
};

// Runs steps on chains of T and forward_lists of T, both with allocators of
// type Alloc: std::allocator, or a CountingAllocator whose ledgers say where
// every node is. With `failAllocations`, some steps find allocation failing
// after a few calls; with `failComparisons`, some comparisons throw.
template <class T, class Alloc>
class Run {
  using ChainT = linked::Chain<T, Alloc>;
  using ModelT = std::forward_list<T, Alloc>;
  // std::allocator has no ledger to ask, so for it the ledger checks are compiled out and no
  // allocation is made to fail.
  static constexpr bool kCounting = !std::is_same_v<Alloc, std::allocator<T>>;
  static constexpr std::size_t kChains = 3;
  // One fewer than the chains, so k % kLedgers gives 0, 1, 0. A chain and its model take the same
  // index in two separate arrays, and that index is how Check() tells whether both draw on
  // matching allocators.
  static constexpr std::size_t kLedgers = 2;

 public:
  Run(Source& source, bool failAllocations, bool failComparisons)
      : source_(source), failAllocations_(failAllocations), failComparisons_(failComparisons) {
    // Chains 0 and 2 start with equal allocators, chain 1 with another.
    chains_.reserve(kChains);
    // With room for all of them from the start, filling the vectors never moves a chain or a model
    // that is already in place.
    models_.reserve(kChains);
    for (std::size_t k = 0; k < kChains; ++k) {
      chains_.emplace_back(MakeAllocator(chainLedgers_[k % kLedgers]));
      models_.emplace_back(MakeAllocator(modelLedgers_[k % kLedgers]));
    }
  }

  // Takes one step and checks every chain against its model; returns what
  // went wrong, or nothing.
  std::string Step() {
    // Returns only what a step found wrong in its results. Promises broken inside Apply are noted
    // in stepFailure_ and come out through Check(), which must therefore run whenever this reports
    // nothing.
    std::string failure = TakeStep();
    if (failure.empty()) {
      failure = Check();
    }
    if (!failure.empty()) {
      failure = "after the steps\n" + History() + failure;
    }
    return failure;
  }

  [[nodiscard]] bool Exhausted() const { return source_.Exhausted(); }

 private:
  using ChainPos = typename ChainT::const_iterator;
  using ModelPos = typename ModelT::const_iterator;

  // The choice is made at compile time because std::allocator cannot be constructed from a ledger.
  static Alloc MakeAllocator([[maybe_unused]] Ledger& ledger) {
    if constexpr (kCounting) {
      return Alloc(ledger);
    } else {
      return Alloc();
    }
  }

  // The place before position `index`: before_begin() for 0, the element
  // at `index` - 1 after it; `index` may be the size, for the last element.
  template <class List>
  static auto Before(const List& list, std::size_t index) {
    // In [a b c], 0 is before_begin(), 2 is b and 3 is c, so insert_after at 2 puts an element
    // between b and c. An index above the size must not be passed.
    return std::next(list.before_begin(), static_cast<std::ptrdiff_t>(index));
  }
  // The same, and end() for size + 1.
  template <class List>
  static auto BeforeOrEnd(const List& list, std::size_t index, std::size_t size) {
    // Serves as the far end of a range that erase_after or splice_after leaves out, so end() there
    // means that the last element is included.
    return index > size ? list.end() : Before(list, index);
  }
  // Turns an iterator into a number, so that places in a chain and in its model can be compared: 0
  // is before_begin(), 1 the first element and -1 end(). The cast to the const iterator lets both
  // kinds of iterator in.
  template <class List, class Iterator>
  static std::ptrdiff_t IndexOf(const List& list, Iterator pos) {
    return pos == list.end() ? -1
                             : std::distance(list.cbefore_begin(), decltype(list.cbegin())(pos));
  }
  // std::forward_list keeps no size, so this walks the whole list.
  static std::size_t SizeOf(const ModelT& model) {
    return static_cast<std::size_t>(std::distance(model.begin(), model.end()));
  }
  // Gives before_begin() for an empty model, so insert_after at this place appends whether or not
  // the model holds anything.
  static typename ModelT::iterator LastOf(ModelT& model) {
    return std::next(model.before_begin(), static_cast<std::ptrdiff_t>(SizeOf(model)));
  }

  // Only 48 different values, 0 to 47, so that repeats are common and remove, unique and find have
  // something to meet.
  T NewValue() { return ValueFrom<T>(static_cast<std::uint32_t>(source_.Below(48))); }
  std::vector<T> NewValues() {
    // Between 0 and 4 elements; the empty range is among the cases to try.
    std::vector<T> values(source_.Below(5));
    for (T& value : values) {
      value = NewValue();
    }
    return values;
  }

  // Asks the chains as they are now, since an assignment or swap may have handed an allocator on.
  // Splicing, merging, and swapping allocators that stay put are undefined between unequal ones,
  // so those steps ask here first.
  bool EqualAllocators(std::size_t i, std::size_t j) const {
    return chains_[i].get_allocator() == chains_[j].get_allocator();
  }

  // A comparison that throws on its `callsLeft`-th call, or never.
  struct Countdown {
    int callsLeft = -1;
    // Starting from 2, two calls pass and the third throws, as does each call after it, because 0
    // is not counted down further. -1 never throws. Built without exceptions, 0 lets calls through
    // as well.
    void Tick() {
      if (callsLeft == 0) {
#if __cpp_exceptions
        throw ComparisonFailed();
#endif
      }
      if (callsLeft > 0) {
        --callsLeft;
      }
    }
  };
  Countdown NewCountdown() {
    Countdown countdown;
    // When comparisons may not fail, no choice is drawn here. Otherwise about three in ten
    // countdowns are armed, letting 0 to 11 calls pass first.
    if (failComparisons_ && source_.Chance(30)) {
      countdown.callsLeft = static_cast<int>(source_.Below(12));
    }
    return countdown;
  }

  // Draws two chains, a place and a value, then a kind of step. Most kinds hand Apply one action
  // for the chain and one for its model, then compare what the two returned. A kind whose
  // preconditions do not hold does nothing and leaves no line in the history.
  std::string TakeStep() {
    const std::size_t i = source_.Below(kChains);
    // May equal i, which brings self-assignment, self-swap and self-merge into play. Steps for
    // which that would be undefined or leave an open result test for it.
    const std::size_t j = source_.Below(kChains);
    ChainT& chain = chains_[i];
    ModelT& model = models_[i];
    ChainT& other = chains_[j];
    ModelT& otherModel = models_[j];
    // Both sizes are taken before the step and stay as they were, even where the lambdas below use
    // them after the chain has changed.
    const std::size_t size = SizeOf(model);
    const std::size_t otherSize = SizeOf(otherModel);
    const std::string on = " on " + std::to_string(i);
    const std::string onBoth = " on " + std::to_string(i) + " from " + std::to_string(j);
    const std::size_t p = source_.Below(size + 1);  // a place in `chain`
    const T value = NewValue();
    std::string failure;
    // Keeps the first message only, since later ones tend to follow from it.
    const auto expect = [&failure](bool holds, const std::string& what) {
      if (!holds && failure.empty()) {
        failure = what + "\n";
      }
    };
    // Keeps the chains short, so that every kind of step comes up often.
    const std::size_t step = size > 40 ? 0 : source_.Below(44);
    // The draw gives 0 to 43. Kinds with two labels come up twice as often, and 42 and 43 fall to
    // the default. A chain of more than 40 elements draws no kind but takes 0, which cuts it to at
    // most 7.
    switch (step) {
      case 0: {
        const std::size_t count = source_.Below(8);
        Apply(
            "resize " + std::to_string(count) + on, {}, {i}, [&] { chain.resize(count); },
            [&] { model.resize(count); });
        break;
      }
      case 1: {
        // From 0 to size + 3, so that the step shrinks the chain or grows it by up to three.
        const std::size_t count = source_.Below(size + 4);
        Apply(
            "resize " + std::to_string(count) + " with a value" + on, {}, {i},
            [&] { chain.resize(count, value); }, [&] { model.resize(count, value); });
        break;
      }
      case 2:
        Apply(
            "push_front" + on, {}, {i}, [&] { chain.push_front(value); },
            [&] { model.push_front(value); });
        break;
      case 3: {
        // Stays null when a failed allocation ends the call, and then there is no returned
        // reference to check.
        const T* front = nullptr;
        Apply(
            "emplace_front" + on, {}, {i}, [&] { front = &chain.emplace_front(T(value)); },
            [&] { model.emplace_front(value); });
        expect(front == nullptr || front == &chain.front(),
               "emplace_front returned another element");
        break;
      }
      case 4:
        // pop_front on an empty list is undefined, so the step is left out.
        if (size != 0) {
          Apply(
              "pop_front" + on, {Guarantee::kNoThrow, true, false}, {i}, [&] { chain.pop_front(); },
              [&] { model.pop_front(); });
        }
        break;
      case 5:
        // The model has no push_back, so an insertion after its last element stands in for it,
        // here and in the steps that append below.
        Apply(
            "push_back" + on, {}, {i}, [&] { chain.push_back(value); },
            [&] { model.insert_after(LastOf(model), value); });
        break;
      case 6:
        Apply(
            "Add" + on, {}, {i}, [&] { chain.Add(T(value)); },
            [&] { model.insert_after(LastOf(model), value); });
        break;
      case 7: {
        const T* back = nullptr;
        Apply(
            "emplace_back" + on, {}, {i}, [&] { back = &chain.emplace_back(value); },
            [&] { model.insert_after(LastOf(model), value); });
        expect(back == nullptr || back == &*chain.GoToEnd(),
               "emplace_back returned another element");
        break;
      }
      case 8:
      case 9: {
        // -2 is a value that IndexOf never gives. If the allocation fails, the chain assigns no
        // place and the model's action is not run, so `want` is still -2 and nothing is compared.
        std::ptrdiff_t got = -2;
        std::ptrdiff_t want = -2;
        Apply(
            "insert_after " + std::to_string(p) + on, {}, {i},
            [&] { got = IndexOf(chain, chain.insert_after(Before(chain, p), value)); },
            [&] { want = IndexOf(model, model.insert_after(Before(model, p), value)); });
        expect(got == want || want == -2, "insert_after returned the wrong place");
        break;
      }
      case 10: {
        // For 0 copies the place returned is the one given, p; otherwise it is that of the last
        // copy, p + count.
        const std::size_t count = source_.Below(4);
        std::ptrdiff_t got = -2;
        std::ptrdiff_t want = -2;
        Apply(
            "insert_after " + std::to_string(p) + " " + std::to_string(count) + " copies" + on, {},
            {i}, [&] { got = IndexOf(chain, chain.insert_after(Before(chain, p), count, value)); },
            [&] { want = IndexOf(model, model.insert_after(Before(model, p), count, value)); });
        expect(got == want || want == -2, "insert_after of copies returned the wrong place");
        break;
      }
      case 11: {
        const std::vector<T> values = NewValues();
        std::ptrdiff_t got = -2;
        std::ptrdiff_t want = -2;
        Apply(
            "insert_after " + std::to_string(p) + " " + Describe(values) + on, {}, {i},
            [&] {
              got = IndexOf(chain,
                            chain.insert_after(Before(chain, p), values.begin(), values.end()));
            },
            [&] {
              want = IndexOf(model,
                             model.insert_after(Before(model, p), values.begin(), values.end()));
            });
        expect(got == want || want == -2, "insert_after of a range returned the wrong place");
        break;
      }
      case 12: {
        const T second = NewValue();
        Apply(
            "insert_after " + std::to_string(p) + " a list of two" + on, {}, {i},
            [&] {
              chain.insert_after(Before(chain, p), {value, second});
            },
            [&] {
              model.insert_after(Before(model, p), {value, second});
            });
        break;
      }
      case 13: {
        const std::vector<T> values = NewValues();
        // The model does all three by iterators, differing only in the place: after p, before the
        // first element, or after the last.
        const std::size_t where = source_.Below(3);
        Apply(
            "insert_range_after/prepend_range/append_range " + std::to_string(where) + " " +
                Describe(values) + on,
            {}, {i},
            [&] {
              if (where == 0) {
                chain.insert_range_after(Before(chain, p), values);
              } else if (where == 1) {
                chain.prepend_range(values);
              } else {
                chain.append_range(values);
              }
            },
            [&] {
              const ModelPos pos = where == 0   ? Before(model, p)
                                   : where == 1 ? model.cbefore_begin()
                                                : ModelPos(LastOf(model));
              model.insert_after(pos, values.begin(), values.end());
            });
        break;
      }
      case 14: {
        // Runs from -2 to size + 2, so that indexes off both ends are tried.
        const auto index = static_cast<std::int64_t>(source_.Below(size + 5)) - 2;
        Apply(
            "Insert at " + std::to_string(index) + on, {}, {i}, [&] { chain.Insert(value, index); },
            [&] {
              if (size == 0) {
                model.push_front(value);
              } else {
                // States what Insert must do with any index: in a chain that is not empty, it
                // never goes before the first element nor past the end. With 3 elements, -2, 0 and
                // 1 all insert after the first, and 3, 4 and 5 all append.
                const auto at = std::clamp<std::int64_t>(index, 1, static_cast<std::int64_t>(size));
                model.insert_after(Before(model, static_cast<std::size_t>(at)), value);
              }
            });
        break;
      }
      case 15:
        if (size != 0) {
          // Below the size, so that an element follows the place: 0 erases the first, size - 1 the
          // last.
          const std::size_t at = source_.Below(size);
          std::ptrdiff_t got = -2;
          std::ptrdiff_t want = -2;
          Apply(
              "erase_after " + std::to_string(at) + on, {Guarantee::kNoThrow, true, false}, {i},
              [&] { got = IndexOf(chain, chain.erase_after(Before(chain, at))); },
              [&] { want = IndexOf(model, model.erase_after(Before(model, at))); });
          expect(got == want, "erase_after returned the wrong place");
        }
        break;
      case 16: {
        // Between p + 1 and size + 1, with both ends of the range left out of the erasing. With 3
        // elements and p = 1, a last of 2 erases nothing and one of 4 erases the second and third.
        const std::size_t last = p + 1 + source_.Below(size + 1 - p);
        std::ptrdiff_t got = -2;
        std::ptrdiff_t want = -2;
        Apply(
            "erase_after " + std::to_string(p) + " to " + std::to_string(last) + on,
            {Guarantee::kNoThrow, true, false}, {i},
            [&] {
              got = IndexOf(chain,
                            chain.erase_after(Before(chain, p), BeforeOrEnd(chain, last, size)));
            },
            [&] {
              want = IndexOf(model,
                             model.erase_after(Before(model, p), BeforeOrEnd(model, last, size)));
            });
        expect(got == want, "erase_after of a range returned the wrong place");
        break;
      }
      case 17:
        Apply(
            "clear" + on, {Guarantee::kNoThrow, true, false}, {i}, [&] { chain.clear(); },
            [&] { model.clear(); });
        break;
      case 18: {
        // Assigning may write new values into nodes already there, so these steps do not promise
        // that a node keeps its value, and a failure may leave any valid contents.
        const std::vector<T> values = NewValues();
        const std::size_t how = source_.Below(4);
        Apply(
            "assign " + std::to_string(how) + " " + Describe(values) + on,
            {Guarantee::kBasic, false}, {i},
            [&] {
              if (how == 0) {
                chain.assign(values.begin(), values.end());
              } else if (how == 1) {
                chain.assign_range(values);
              } else if (how == 2) {
                chain.assign({value, value});
              } else {
                chain = {value};
              }
            },
            [&] {
              if (how < 2) {
                model.assign(values.begin(), values.end());
              } else if (how == 2) {
                model.assign({value, value});
              } else {
                model = {value};
              }
            });
        break;
      }
      case 19: {
        const std::size_t count = source_.Below(6);
        Apply(
            "assign " + std::to_string(count) + " copies" + on, {Guarantee::kBasic, false}, {i},
            [&] { chain.assign(count, value); }, [&] { model.assign(count, value); });
        break;
      }
      case 20:
        // Where j is i this is self-assignment, which must leave the chain as it was.
        Apply(
            "copy assignment" + onBoth, {Guarantee::kBasic, false}, {i, j}, [&] { chain = other; },
            [&] { model = otherModel; });
        break;
      case 21:
        if (i != j) {
          // Between unequal allocators that stay put, the values move one by
          // one into this chain's nodes; otherwise the nodes move.
          const bool nodesMove =
              std::allocator_traits<Alloc>::propagate_on_container_move_assignment::value ||
              EqualAllocators(i, j);
          // Taking over nodes cannot fail and allocates nothing. Moving value by value may need
          // new nodes and overwrites old ones, so it promises only a valid chain.
          const StepKind kind = nodesMove ? StepKind{Guarantee::kNoThrow, true, false}
                                          : StepKind{Guarantee::kBasic, false};
          Apply(
              "move assignment" + onBoth, kind, {i, j}, [&] { chain = std::move(other); },
              [&] {
                // The standard leaves a moved-from forward_list valid but with unspecified
                // contents, so the model is cleared to match the chain's firmer promise.
                model = std::move(otherModel);
                otherModel.clear();  // a moved-from chain is empty
              });
        }
        break;
      case 22:
        // Swapping containers whose allocators differ and are not swapped with them is undefined.
        if (std::allocator_traits<Alloc>::propagate_on_container_swap::value ||
            EqualAllocators(i, j)) {
          const bool member = source_.Chance(50);
          Apply(
              "swap" + onBoth, {Guarantee::kNoThrow, true, false}, {i, j},
              [&] {
                if (member) {
                  chain.swap(other);
                } else {
                  // Unqualified, so that the chain's non-member swap is found through its
                  // argument.
                  swap(chain, other);
                }
              },
              [&] { model.swap(otherModel); });
        }
        break;
      case 23: {
        // A copy of `other`, moved in: from `other`'s allocator, or with
        // this chain's when allocator-extended.
        const bool extended = source_.Chance(50);
        Apply(
            std::string(extended ? "allocator-extended " : "") + "copy, moved in" + onBoth,
            {Guarantee::kBasic, false}, {i, j},
            [&] {
              // The copy holds an allocator of its own choice or this chain's. Moving it in may
              // therefore take its nodes or fall back to moving values, hence the basic guarantee.
              ChainT copy = extended ? ChainT(other, chain.get_allocator()) : ChainT(other);
              chain = std::move(copy);
            },
            [&] {
              ModelT copy =
                  extended ? ModelT(otherModel, model.get_allocator()) : ModelT(otherModel);
              model = std::move(copy);
            });
        break;
      }
      case 24:
        if (i != j) {
          Apply(
              "allocator-extended move, moved in" + onBoth, {Guarantee::kBasic, false}, {i, j},
              [&] {
                // Between unequal allocators the elements move one by one, and a failure partway
                // may leave `other` with elements already moved from. Its contents are then open,
                // so the step promises no more than valid chains.
                ChainT moved(std::move(other), chain.get_allocator());
                chain = std::move(moved);
              },
              [&] {
                ModelT moved(std::move(otherModel), model.get_allocator());
                model = std::move(moved);
                otherModel.clear();
              });
        }
        break;
      case 25: {
        // Made with this chain's allocator, so that moving it in takes its
        // nodes: all or nothing.
        const std::vector<T> values = NewValues();
        // 0 to 5, one for each way to construct; the last makes an empty chain. The new chain is
        // complete before the old one is touched, so a failed allocation leaves the old contents.
        const std::size_t how = source_.Below(6);
        Apply(
            "construct " + std::to_string(how) + " " + Describe(values) + on, {}, {i},
            [&] {
              const Alloc alloc = chain.get_allocator();
              switch (how) {
                case 0:
                  chain = ChainT(values.size(), alloc);
                  break;
                case 1:
                  chain = ChainT(values.size(), value, alloc);
                  break;
                case 2:
                  chain = ChainT(values.begin(), values.end(), alloc);
                  break;
                case 3:
                  chain = ChainT(linked::from_range, values, alloc);
                  break;
                case 4:
                  chain = ChainT({value, value, value}, alloc);
                  break;
                default:
                  chain = ChainT(alloc);
                  break;
              }
            },
            [&] {
              const Alloc alloc = model.get_allocator();
              switch (how) {
                case 0:
                  model = ModelT(values.size(), alloc);
                  break;
                case 1:
                  model = ModelT(values.size(), value, alloc);
                  break;
                case 2:
                // Both forms copy the same range, so one model serves them: the iterator pair and
                // the from_range tag differ only in the constructor they reach.
                case 3:
                  model = ModelT(values.begin(), values.end(), alloc);
                  break;
                case 4:
                  model = ModelT({value, value, value}, alloc);
                  break;
                default:
                  model = ModelT(alloc);
                  break;
              }
            });
        break;
      }
      case 26:
        // Splicing a whole list into itself is undefined, as is splicing between unequal
        // allocators.
        if (i != j && EqualAllocators(i, j)) {
          const bool moved = source_.Chance(50);
          Apply(
              "splice_after " + std::to_string(p) + " all" + onBoth,
              {Guarantee::kNoThrow, true, false}, {i, j},
              [&] {
                if (moved) {
                  chain.splice_after(Before(chain, p), std::move(other));
                } else {
                  chain.splice_after(Before(chain, p), other);
                }
              },
              [&] { model.splice_after(Before(model, p), otherModel); });
        }
        break;
      case 27:
        if (otherSize != 0 && (i == j || EqualAllocators(i, j))) {
          // Below the other chain's size, so that an element follows to be moved. Within one
          // chain, moving an element after itself or after the place it already follows must
          // change nothing.
          const std::size_t from = source_.Below(otherSize);
          Apply(
              "splice_after " + std::to_string(p) + " the one after " + std::to_string(from) +
                  onBoth,
              {Guarantee::kNoThrow, true, false}, {i, j},
              [&] { chain.splice_after(Before(chain, p), other, Before(other, from)); },
              [&] { model.splice_after(Before(model, p), otherModel, Before(otherModel, from)); });
        }
        break;
      case 28:
        if (i == j || EqualAllocators(i, j)) {
          // Both ends stay where they are and only the elements between them move. With first 1
          // and last 4, the second and third elements go. In the same chain, p of 2 or 3 would
          // link the range after one of its own nodes, while 1 and 4 are allowed.
          const std::size_t first = source_.Below(otherSize + 1);
          const std::size_t last = first + 1 + source_.Below(otherSize + 1 - first);
          // Into the same chain, only from outside what moves.
          if (i == j && p > first && p < last) {
            break;
          }
          Apply(
              "splice_after " + std::to_string(p) + " those between " + std::to_string(first) +
                  " and " + std::to_string(last) + onBoth,
              {Guarantee::kNoThrow, true, false}, {i, j},
              [&] {
                chain.splice_after(Before(chain, p), other, Before(other, first),
                                   BeforeOrEnd(other, last, otherSize));
              },
              [&] {
                model.splice_after(Before(model, p), otherModel, Before(otherModel, first),
                                   BeforeOrEnd(otherModel, last, otherSize));
              });
        }
        break;
      case 29: {
        std::size_t got = 0;
        std::size_t want = 0;
        // Compares with plain ==, which has no countdown, so this step has no throwing comparison
        // to allow for.
        Apply(
            "remove" + on, {Guarantee::kNoThrow, true, false}, {i},
            [&] { got = chain.remove(value); },
            [&] { want = static_cast<std::size_t>(model.remove(value)); });
        expect(got == want,
               "remove counted " + std::to_string(got) + ", not " + std::to_string(want));
        break;
      }
      case 30: {
        std::size_t got = 0;
        std::size_t want = 0;
        // One countdown serves both runs of the predicate, the chain's first and then the model's.
        Countdown countdown = NewCountdown();
        const auto like = [&value, &countdown](const T& elem) {
          countdown.Tick();
          return CoarseEqual(elem, value);
        };
        Apply(
            "remove_if" + on,
            {Guarantee::kNoThrow, true, false, AfterFailedComparison::kSubsequence}, {i},
            [&] { got = chain.remove_if(like); },
            [&] {
              // Whatever the chain's run left of the countdown must not go off in the model's,
              // which runs outside the try block in ApplyActions.
              countdown.callsLeft = -1;
              want = static_cast<std::size_t>(model.remove_if(like));
            });
        // If the predicate threw, neither count was assigned and the model was not run, so this
        // compares 0 with 0.
        expect(got == want,
               "remove_if counted " + std::to_string(got) + ", not " + std::to_string(want));
        break;
      }
      case 31: {
        std::size_t got = 0;
        std::size_t want = 0;
        Countdown countdown = NewCountdown();
        // Only the coarse predicate counts its calls. Plain unique() uses ==, so an armed
        // countdown then has no effect.
        const bool coarse = source_.Chance(50);
        const auto same = [&countdown](const T& left, const T& right) {
          countdown.Tick();
          return CoarseEqual(left, right);
        };
        Apply(
            std::string(coarse ? "unique by a predicate" : "unique") + on,
            {Guarantee::kNoThrow, true, false, AfterFailedComparison::kSubsequence}, {i},
            [&] { got = coarse ? chain.unique(same) : chain.unique(); },
            [&] {
              countdown.callsLeft = -1;
              want = static_cast<std::size_t>(coarse ? model.unique(same) : model.unique());
            });
        expect(got == want,
               "unique counted " + std::to_string(got) + ", not " + std::to_string(want));
        break;
      }
      case 32:
      case 33: {
        Countdown countdown = NewCountdown();
        const bool coarse = source_.Chance(70);
        // Ties such as 4 and 7 must keep their order, as the sort is stable. The model's result
        // shows that order, and a chain that swaps them differs from it.
        const auto less = [&countdown](const T& left, const T& right) {
          countdown.Tick();
          return CoarseLess(left, right);
        };
        Apply(
            std::string(coarse ? "sort by a coarse order" : "sort") + on,
            {Guarantee::kNoThrow, true, false, AfterFailedComparison::kSameElements}, {i},
            [&] {
              if (coarse) {
                chain.sort(less);
              } else {
                chain.sort();
              }
            },
            [&] {
              countdown.callsLeft = -1;
              if (coarse) {
                model.sort(less);
              } else {
                model.sort();
              }
            });
        break;
      }
      case 34:
      case 35:
        // merge needs equal allocators, as it relinks the nodes of one chain into the other.
        if (i == j || EqualAllocators(i, j)) {
          const bool coarse = source_.Chance(50);
          const bool moved = source_.Chance(50);
          // Both sorted first, as merge needs.
          if (coarse) {
            const auto coarseLess = [](const T& left, const T& right) {
              return CoarseLess(left, right);
            };
            // These sorts run outside Apply and by an order that never throws. Apply takes its
            // snapshot afterwards, so a merge that fails is judged against the sorted chains. They
            // must use the same order as the merge.
            chain.sort(coarseLess);
            other.sort(coarseLess);
            model.sort(coarseLess);
            otherModel.sort(coarseLess);
          } else {
            chain.sort();
            other.sort();
            model.sort();
            otherModel.sort();
          }
          Countdown countdown = NewCountdown();
          const auto less = [&countdown](const T& left, const T& right) {
            countdown.Tick();
            return CoarseLess(left, right);
          };
          Apply(
              std::string("sort both, then merge") + (coarse ? " by a coarse order" : "") +
                  (moved ? " from an rvalue" : "") + onBoth,
              {Guarantee::kNoThrow, true, false, AfterFailedComparison::kSameElements}, {i, j},
              [&] {
                if (coarse && moved) {
                  chain.merge(std::move(other), less);
                } else if (coarse) {
                  chain.merge(other, less);
                } else if (moved) {
                  chain.merge(std::move(other));
                } else {
                  chain.merge(other);
                }
              },
              [&] {
                countdown.callsLeft = -1;
                if (i == j) {
                  return;  // into itself: changes nothing
                }
                if (coarse) {
                  model.merge(otherModel, less);
                } else {
                  model.merge(otherModel);
                }
              });
        }
        break;
      case 36:
        Apply(
            "reverse" + on, {Guarantee::kNoThrow, true, false}, {i}, [&] { chain.reverse(); },
            [&] { model.reverse(); });
        break;
      case 37: {
        // Nothing here changes a chain, so the step goes without Apply and writes its own line in
        // the history.
        const bool equal = chain == other;
        expect(equal == (model == otherModel),
               "==" + onBoth + " said " + (equal ? "equal" : "unequal"));
        expect((chain != other) == !equal, "!= is not the opposite of ==");
        // The expected order comes from comparing the models' elements both ways; when neither is
        // less, the two are equal. A list that is the start of a longer one is the lesser.
        const bool less = std::lexicographical_compare(model.begin(), model.end(),
                                                       otherModel.begin(), otherModel.end());
        const bool greater = std::lexicographical_compare(otherModel.begin(), otherModel.end(),
                                                          model.begin(), model.end());
        const auto order = chain <=> other;
        expect(std::is_lt(order) == less && std::is_gt(order) == greater &&
                   std::is_eq(order) == (!less && !greater),
               "<=>" + onBoth + " gave the wrong order");
        expect((chain < other) == less && (chain >= other) == !less, "<" + onBoth);
        history_.push_back("compare" + onBoth);
        break;
      }
      case 38: {
        const auto found = std::find(model.begin(), model.end(), value);
        // The first match counts, from 0, and -1 stands for none.
        const std::int64_t want = found == model.end() ? -1 : std::distance(model.begin(), found);
        expect(chain.Index(value) == want, "Index" + on + " gave " +
                                               std::to_string(chain.Index(value)) + ", not " +
                                               std::to_string(want));
        history_.push_back("Index" + on);
        break;
      }
      case 39: {
        // From -3 to size + 2, so that positions off both ends are asked for.
        const auto len = static_cast<std::int64_t>(source_.Below(size + 6)) - 3;
        const auto at = chain.GoToPosition(len);
        const auto atConst = std::as_const(chain).GoToPosition(len);
        if (size == 0) {
          expect(at == chain.before_begin() && atConst == chain.cbefore_begin(),
                 "GoToPosition in an empty chain is not before_begin()");
        } else {
          // GoToPosition counts from 1 and stops at the ends, while `want` counts from 0. With 3
          // elements, a `len` of 2 gives 1, the second element; -3 to 1 give the first and 3 to 5
          // the last.
          const auto want = static_cast<std::size_t>(
              std::clamp<std::int64_t>(len - 1, 0, static_cast<std::int64_t>(size) - 1));
          expect(at == Before(chain, want + 1) && atConst == at,
                 "GoToPosition(" + std::to_string(len) + ")" + on + " is not position " +
                     std::to_string(want));
        }
        history_.push_back("GoToPosition" + on);
        break;
      }
      case 40: {
        const std::vector<T> values = NewValues();
        // The inserter appends one element at a time. When a later one fails, the earlier ones
        // stay, so the step as a whole is not all or nothing.
        Apply(
            "copy into back_inserter" + on, {Guarantee::kBasic}, {i},
            [&] { std::copy(values.begin(), values.end(), std::back_inserter(chain)); },
            [&] { model.insert_after(LastOf(model), values.begin(), values.end()); });
        break;
      }
      case 41: {
        // Through an iterator that find gave, in place.
        const auto found = std::find(chain.begin(), chain.end(), value);
        const auto foundModel = std::find(model.begin(), model.end(), value);
        if (found != chain.end()) {
          // Nothing follows the last element, and erase_after there is undefined, so on it the
          // step only inserts. Both iterators stay valid until their use, as Apply only reads the
          // chains before it runs the action.
          const bool erase = found != chain.GoToEnd() && source_.Chance(50);
          Apply(
              std::string(erase ? "erase_after" : "insert_after") + " what find found" + on,
              erase ? StepKind{Guarantee::kNoThrow, true, false} : StepKind{}, {i},
              [&] {
                if (erase) {
                  chain.erase_after(found);
                } else {
                  chain.insert_after(found, value);
                }
              },
              [&] {
                if (erase) {
                  model.erase_after(foundModel);
                } else {
                  model.insert_after(foundModel, value);
                }
              });
        }
        break;
      }
      default: {
        // Writes through iterators and front(), which reach values only.
        if (size != 0) {
          // Assigning a long string may allocate, but through the string's own allocator, so the
          // node allocator's count must stay the same.
          Apply(
              "write through front() and iterators" + on, {Guarantee::kNoThrow, false, false}, {i},
              [&] {
                // With a value of 5, [9 2 7] becomes [5 5 7]: the first element takes the value,
                // and then those below it are raised to it.
                chain.front() = value;
                for (T& elem : chain) {
                  elem = elem < value ? value : elem;
                }
              },
              [&] {
                model.front() = value;
                for (T& elem : model) {
                  elem = elem < value ? value : elem;
                }
              });
        }
        break;
      }
    }
    return failure;
  }

  // Runs `onChain` on the chains `involved`, perhaps with allocations
  // failing, then `onModel` on their models, and checks what `kind`
  // promises. The step's own checks and Check() follow. Not a template, so
  // that it is compiled once, not once a step.
  template <class OnChain, class OnModel>
  void Apply(std::string name, StepKind kind, std::initializer_list<std::size_t> involved,
             OnChain&& onChain, OnModel&& onModel) {
    ApplyActions(std::move(name), kind, involved, Action(onChain), Action(onModel));
  }
  void ApplyActions(std::string name, StepKind kind, std::initializer_list<std::size_t> involved,
                    Action onChain, Action onModel) {
    // One copy for each entry of `involved`, in the same order. A step on a single chain that
    // passes {i, j} lists it twice, which the checks below bear because they repeat it on both
    // sides.
    std::vector<std::vector<T>> before;
    for (const std::size_t k : involved) {
      before.emplace_back(chains_[k].begin(), chains_[k].end());
    }
    // A node is known by the address of its element. All the chains are recorded, not only those
    // involved, so that a value changed in a bystander shows too.
    std::map<const T*, T> nodeValues;
    for (const ChainT& chain : chains_) {
      for (const T& elem : chain) {
        nodeValues.emplace(&elem, elem);
      }
    }
    // Counted before the step, to see whether one that only relinks took a node. The copies above
    // draw on std::allocator and do not add to it.
    const int allocations = AllocationsSoFar();

    int allocationsLeft = -1;
    // In about a fifth of the steps, after 0 to 3 allocations. With std::allocator the test ends
    // at kCounting, so no choice is drawn.
    if (kCounting && failAllocations_ && source_.Chance(20)) {
      allocationsLeft = static_cast<int>(source_.Below(4));
      name += ", allocation " + std::to_string(allocationsLeft) + " fails";
    }
    SetAllocationsLeft(allocationsLeft);
    bool allocationFailed = false;
    bool comparisonFailed = false;
#if __cpp_exceptions
    // Only the chain's action runs in here. Another kind of exception, or one from the model's
    // action, is not caught.
    try {
      onChain();
    } catch (const std::bad_alloc&) {
      allocationFailed = true;
    } catch (const ComparisonFailed&) {
      comparisonFailed = true;
    }
#else
    onChain();
#endif
    // A limit that the step did not reach must not carry over to later work, such as the sorts
    // that precede a merge.
    SetAllocationsLeft(-1);
    if (allocationFailed) {
      name += " (it threw)";
    }
    if (comparisonFailed) {
      name += " (a comparison threw)";
    }
    history_.push_back(name);

    // Checked even when the step threw. A node that was not there before has no recorded value and
    // passes.
    if (kind.keepsNodeValues) {
      for (const ChainT& chain : chains_) {
        for (const T& elem : chain) {
          const auto found = nodeValues.find(&elem);
          Require(
              found == nodeValues.end() || found->second == elem,
              "a node took another value: the step copied or moved a value instead of relinking");
        }
      }
    }
    if (!kind.allocates) {
      // Without a counting allocator both numbers are 0 and this holds by itself.
      Require(AllocationsSoFar() == allocations, "a step that only relinks allocated");
    }

    if (comparisonFailed) {
      // A step that calls no throwing predicate has no reason to end here.
      Require(kind.afterFailedComparison != AfterFailedComparison::kNotCompared,
              "threw from a comparison it does not make");
      std::vector<T> was;
      std::vector<T> is;
      // The chains involved are run together end to end, because a merge cut short may have moved
      // elements from one to the other while losing none.
      for (std::size_t at = 0; at < before.size(); ++at) {
        was.insert(was.end(), before[at].begin(), before[at].end());
        const ChainT& chain = chains_[involved.begin()[at]];
        is.insert(is.end(), chain.begin(), chain.end());
      }
      if (kind.afterFailedComparison == AfterFailedComparison::kSameElements) {
        // Sorted on both sides, so that only which elements there are counts, and how many of
        // each, not where they ended up.
        std::sort(was.begin(), was.end());
        std::sort(is.begin(), is.end());
        Require(was == is, "a throwing comparison lost or made elements");
      } else {
        // remove_if and unique may have taken some elements out before the throw, but must not add
        // or reorder any.
        Require(IsSubsequence(is, was),
                "a throwing comparison left elements that were not there, or out of order");
      }
      // The model's action is not run: the chain stopped at a point the standard leaves open, so
      // the model is made to agree with it instead.
      Resync(involved);
      return;
    }
    if (allocationFailed) {
      Require(kind.guarantee != Guarantee::kNoThrow, "a step that cannot throw threw");
      if (kind.guarantee == Guarantee::kStrong) {
        // Each chain must hold what the copy taken before the step holds, in the same order.
        for (std::size_t at = 0; at < before.size(); ++at) {
          const ChainT& chain = chains_[involved.begin()[at]];
          Require(std::equal(chain.begin(), chain.end(), before[at].begin(), before[at].end()),
                  "a step that changes nothing when it throws changed a chain");
        }
        return;  // the models are as the chains are
      }
      // Basic: each model takes what its chain holds, and the allocator it
      // has, which the step may or may not have handed on before it threw.
      Resync(involved);
      return;
    }
    // Reached only when the chain's action ran to its end, so that the model takes just the steps
    // that the chain completed.
    onModel();
  }

  static bool IsSubsequence(const std::vector<T>& part, const std::vector<T>& whole) {
    auto at = whole.begin();
    for (const T& value : part) {
      // Takes the earliest match each time and moves past it, so one element of `whole` serves at
      // most one of `part`: [1 1] is not a subsequence of [1 2].
      at = std::find(at, whole.end(), value);
      if (at == whole.end()) {
        return false;
      }
      ++at;
    }
    return true;
  }

  // Makes each model of the chains `involved` anew, a copy of its chain,
  // drawing on the ledger that matches its chain's.
  void Resync(std::initializer_list<std::size_t> involved) {
    // A chain listed twice is done twice, with the same result.
    for (const std::size_t k : involved) {
      const ChainT& chain = chains_[k];
      std::size_t ledger = 0;
      if constexpr (kCounting) {
        // Asked of the chain rather than worked out from k, because the step may have handed an
        // allocator on before it threw.
        ledger = LedgerOf(chainLedgers_, chain);
      }
      // Destroyed and built anew in place, since assignment would keep or replace the model's
      // allocator by its own traits. This way the model gets exactly the one that matches its
      // chain's.
      std::destroy_at(&models_[k]);
      std::construct_at(&models_[k], chain.begin(), chain.end(),
                        MakeAllocator(modelLedgers_[ledger]));
    }
  }

  // Apply returns nothing, so the first broken promise is kept in stepFailure_ until Check() hands
  // it over.
  void Require(bool holds, const std::string& what) {
    if (!holds && stepFailure_.empty()) {
      stepFailure_ = what + "\n";
    }
  }

  // A running total over the chains' ledgers; ApplyActions uses only the difference made by a
  // step.
  int AllocationsSoFar() const {
    int allocations = 0;
    if constexpr (kCounting) {
      for (const Ledger& ledger : chainLedgers_) {
        allocations += ledger.allocations;
      }
    }
    return allocations;
  }

  // Sets only the chains' ledgers, so a model's allocations are not limited. -1 is the setting
  // between steps.
  void SetAllocationsLeft(int allocationsLeft) {
    for (Ledger& ledger : chainLedgers_) {
      ledger.allocationsLeft = allocationsLeft;
    }
  }

  // Compares every chain with its model, and the allocators' ledgers with
  // the chains.
  std::string Check() {
    // A broken promise is reported before any comparison, and taking it empties the field.
    if (!stepFailure_.empty()) {
      return std::exchange(stepFailure_, {});
    }
    std::ostringstream failure;
    for (std::size_t k = 0; k < kChains; ++k) {
      const ChainT& chain = chains_[k];
      const ModelT& model = models_[k];
      const std::vector<T> got(chain.begin(), chain.end());
      const std::vector<T> want(model.begin(), model.end());
      // The order of the tests matters. Before(chain, want.size()) would walk past the end of a
      // chain that is shorter than its model, and is reached only when the contents and the size
      // agree.
      if (got != want) {
        failure << "chain " << k << " holds " << Describe(got) << ", not " << Describe(want)
                << '\n';
      } else if (chain.size() != want.size() || chain.empty() != want.empty()) {
        failure << "chain " << k << " says it holds " << chain.size() << " elements, not "
                << want.size() << '\n';
      } else if (want.empty() ? chain.GoToEnd() != chain.before_begin()
                              : chain.GoToEnd() != Before(chain, want.size())) {
        failure << "chain " << k << " has lost track of its last element\n";
      } else if (!want.empty() && &chain.front() != &*chain.begin()) {
        failure << "chain " << k << "'s front() is not its first element\n";
      }
      if constexpr (kCounting) {
        // The two indexes point into separate arrays, so equal numbers mean matching allocators,
        // not a shared one.
        if (LedgerOf(chainLedgers_, chain) != LedgerOf(modelLedgers_, model)) {
          failure << "chain " << k << " draws on allocator " << LedgerOf(chainLedgers_, chain)
                  << ", its model on " << LedgerOf(modelLedgers_, model) << '\n';
        }
      }
    }
    if constexpr (kCounting) {
      // The nodes that an allocator has out must equal the elements of the chains now drawing on
      // it. If chains 0 and 2 hold 3 and 4 elements on ledger 0, it must have 7 out. A lost node,
      // or one left with another allocator, upsets the sum.
      for (std::size_t l = 0; l < kLedgers; ++l) {
        std::size_t held = 0;
        for (const ChainT& chain : chains_) {
          held += LedgerOf(chainLedgers_, chain) == l ? chain.size() : 0;
        }
        if (chainLedgers_[l].live.size() != held || chainLedgers_[l].wrongFrees != 0) {
          failure << "allocator " << l << " has " << chainLedgers_[l].live.size()
                  << " nodes out for chains holding " << held << " elements, and "
                  << chainLedgers_[l].wrongFrees << " nodes given back wrongly\n";
        }
      }
    }
    return failure.str();
  }

  // Gets the index from the ledger's address, so the list must draw on a ledger in the very array
  // passed. get_allocator() returns a temporary, but the ledger it refers to lives on in the Run.
  template <class List>
  static std::size_t LedgerOf(const Ledger (&ledgers)[kLedgers], const List& list) {
    const Ledger* const ledger = &list.get_allocator().ledger();
    return static_cast<std::size_t>(ledger - ledgers);
  }

  std::string History() const {
    std::string text;
    // The last 12 entries at most, numbered by their place in the whole history. Steps that did
    // nothing made no entry and so have no number.
    const std::size_t shown = history_.size() < 12 ? history_.size() : 12;
    for (std::size_t at = history_.size() - shown; at < history_.size(); ++at) {
      text += "  " + std::to_string(at) + ": " + history_[at] + "\n";
    }
    return text;
  }

  Source& source_;
  bool failAllocations_;
  bool failComparisons_;
  // The ledgers outlive the chains and models that write to them.
  Ledger chainLedgers_[kLedgers];
  Ledger modelLedgers_[kLedgers];
  // Declared after the ledgers and so destroyed before them, while each freed node can still be
  // written down.
  std::vector<ChainT> chains_;
  std::vector<ModelT> models_;
  std::vector<std::string> history_;
  std::string stepFailure_;
};

// Takes `steps` steps from `source`, fewer if its choices run out; returns
// the first failure, or nothing.
template <class T, class Alloc>
std::string RunSteps(Source& source, int steps, bool failAllocations, bool failComparisons) {
  Run<T, Alloc> run(source, failAllocations, failComparisons);
  // Exhaustion is looked at between steps only. A SeededSource never reports it, so its runs take
  // all `steps` unless one fails.
  for (int step = 0; step < steps && !run.Exhausted(); ++step) {
    if (std::string failure = run.Step(); !failure.empty()) {
      return failure;
    }
  }
  return {};
}

// The allocators that runs take beside std::allocator: unequal for each
// chain, and never handed on (Kept); handed on by copy assignment and swap,
// not by move assignment (CopiedOn); and the other way round (MovedOn).
template <class T>
using Kept = CountingAllocator<T>;
// The flags stand for copy assignment, move assignment and swap, in that order.
template <class T>
using CopiedOn = CountingAllocator<T, std::true_type, std::false_type, std::true_type>;
template <class T>
using MovedOn = CountingAllocator<T, std::false_type, std::true_type, std::false_type>;

// The runs that the test's rows and the fuzz target take, instantiated once,
// in chain_model.cpp: they are nearly all that either takes to compile.
using Int = std::int64_t;
// Keeps each unit that includes this header from instantiating these five again, so a program that
// uses one must link chain_model.cpp, where the same five are defined. Any other pairing is still
// instantiated where it is used, as the templates are complete here.
extern template std::string RunSteps<Int, std::allocator<Int>>(Source&, int, bool, bool);
extern template std::string RunSteps<std::string, std::allocator<std::string>>(Source&, int, bool,
                                                                               bool);
extern template std::string RunSteps<Int, Kept<Int>>(Source&, int, bool, bool);
extern template std::string RunSteps<std::string, CopiedOn<std::string>>(Source&, int, bool, bool);
extern template std::string RunSteps<Int, MovedOn<Int>>(Source&, int, bool, bool);

}  // namespace chain_model

#endif  // LINKED_TESTS_CHAIN_MODEL_HPP_
