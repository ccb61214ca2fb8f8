// SPDX-License-Identifier: MIT
// A Chain in shared memory, made by one process and read and grown by
// another that maps the memory at another address: it holds its links as
// the allocator's pointer, here Boost.Interprocess's offset_ptr, which is
// relative to where it is stored, and so holds no address of the first
// process.
#include <gtest/gtest.h>
#include <sys/mman.h>
#include <sys/wait.h>
#include <unistd.h>

#include <boost/interprocess/allocators/allocator.hpp>
#include <boost/interprocess/managed_shared_memory.hpp>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "list/node.hpp"

namespace {

namespace interprocess = boost::interprocess;
using Segment = interprocess::managed_shared_memory;
using SharedAllocator = interprocess::allocator<std::int64_t, Segment::segment_manager>;
using SharedChain = linked::Chain<std::int64_t, SharedAllocator>;

// Removes the named segment when the test ends, however it ends.
class SegmentName {
 public:
  SegmentName() : name_("linked-interprocess-test-" + std::to_string(::getpid())) {
    interprocess::shared_memory_object::remove(name_.c_str());
  }
  SegmentName(const SegmentName&) = delete;
  SegmentName& operator=(const SegmentName&) = delete;
  ~SegmentName() { interprocess::shared_memory_object::remove(name_.c_str()); }
  [[nodiscard]] const char* c_str() const { return name_.c_str(); }

 private:
  std::string name_;
};

// What the child process makes of the chain, as its exit status.
enum ChildStatus : int {
  kRead = 0,
  kSameAddress = 10,
  kWrongValues = 11,
  kFailed = 12,
};

// In the child: gives up the parent's mapping and keeps its addresses taken,
// so that the segment maps elsewhere, then reads the chain and appends 22.
int ReadAndAppendElsewhere(const char* name, void* parentAddress, std::size_t size) {
  if (::munmap(parentAddress, size) != 0 ||
      ::mmap(parentAddress, size, PROT_NONE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_FIXED, -1, 0) ==
          MAP_FAILED) {  // NOLINT(performance-no-int-to-ptr): MAP_FAILED is that
    return kFailed;
  }
  try {
    Segment segment(interprocess::open_only, name);
    if (segment.get_address() == parentAddress) {
      return kSameAddress;
    }
    SharedChain* const chain = segment.find<SharedChain>("chain").first;
    if (chain == nullptr ||
        std::vector<std::int64_t>(chain->begin(), chain->end()) !=
            std::vector<std::int64_t>{12, 4, 7} ||
        chain->size() != 3 || *chain->GoToEnd() != 7) {
      return kWrongValues;
    }
    chain->push_back(22);
    return kRead;
  } catch (const interprocess::interprocess_exception&) {
    return kFailed;
  }
}

TEST(InterprocessTest, AChainInSharedMemoryReadsAndGrowsWhereverItIsMapped) {
  const SegmentName name;
  Segment segment(interprocess::create_only, name.c_str(), 1 << 16);
  SharedChain* const chain = segment.construct<SharedChain>("chain")(segment.get_segment_manager());
  for (const std::int64_t val : {12, 4, 7}) {
    chain->push_back(val);
  }

  const pid_t child = ::fork();
  ASSERT_NE(child, -1);
  if (child == 0) {
    // Nothing of the parent's runs here: no destructor, no test framework.
    ::_exit(ReadAndAppendElsewhere(name.c_str(), segment.get_address(), segment.get_size()));
  }
  int status = 0;
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status)) << "the child died of signal " << WTERMSIG(status)
                                 << ": it followed a link of the parent's";
  EXPECT_EQ(WEXITSTATUS(status), kRead);

  EXPECT_EQ(std::vector<std::int64_t>(chain->begin(), chain->end()),
            (std::vector<std::int64_t>{12, 4, 7, 22}));
  EXPECT_EQ(chain->size(), 4U);
  EXPECT_EQ(*chain->GoToEnd(), 22);
  segment.destroy<SharedChain>("chain");
}

}  // namespace
