// The reader allocates nothing per line once it runs: the player's strings
// keep their room from line to line, and the lines stay in the reader's one
// buffer. Counted by replacing the global allocator of this test program.
#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <new>

#include "import/tests/text_list_test_support.h"

namespace {
std::atomic<long> allocations{0};

// Out of line, so that the compiler, seeing this operator new's malloc and
// the frees here side by side, does not take them for a mismatched pair.
[[gnu::noinline]] void Release(void* p) noexcept { std::free(p); }
}  // namespace

void* operator new(size_t size) {
  allocations.fetch_add(1, std::memory_order_relaxed);
  if (void* p = std::malloc(size ? size : 1)) return p;
  throw std::bad_alloc();
}
void operator delete(void* p) noexcept { Release(p); }
void operator delete(void* p, size_t) noexcept { Release(p); }

namespace tabrin::import {
namespace {

// The slice's players over and over, as many lines as a small country's
// list, with its header once.
std::string Repeated(const std::string& fixture, size_t header_lines, int times) {
  std::string text = Fixture(fixture);
  size_t body = 0;
  for (size_t n = 0; n < header_lines; ++n) body = text.find('\n', body) + 1;
  std::string out = text;
  for (int i = 1; i < times; ++i) out.append(text, body, std::string::npos);
  return out;
}

struct AllocationCase {
  const char* label;
  const char* fixture;
  size_t header_lines;
  int times;  // enough for 3000 players at least
};

void PrintTo(const AllocationCase& c, std::ostream* os) { *os << c.label; }

class SteadyStateTest : public ::testing::TestWithParam<AllocationCase> {};

TEST_P(SteadyStateTest, AllocatesNothingPerLine) {
  std::string text = Repeated(GetParam().fixture, GetParam().header_lines, GetParam().times);
  std::string error;
  std::unique_ptr<ListReader> reader =
      OpenTextList(std::make_unique<StringSource>(text, 4096), &error);
  ASSERT_NE(reader, nullptr) << error;
  Player p;
  // Past the lines read ahead, and every value once at its longest.
  for (int i = 0; i < 2000; ++i) ASSERT_EQ(reader->Next(&p), ListReader::Result::kPlayer);
  long before = allocations.load();
  int players = 0;
  while (reader->Next(&p) == ListReader::Result::kPlayer) ++players;
  long during = allocations.load() - before;
  EXPECT_GT(players, 1000);
  EXPECT_EQ(during, 0);
}

INSTANTIATE_TEST_SUITE_P(
    Lists, SteadyStateTest,
    ::testing::Values(AllocationCase{"OldListFoundFromItsData", "jan03frl_slice.txt", 2, 20},
                      AllocationCase{"SingleListFromItsHeader", "rapid_feb14frl_slice.txt", 1, 20},
                      AllocationCase{"ReportedCombinedListWithFoa", "reported_combined_foa.txt", 1,
                                     400}),
    [](const ::testing::TestParamInfo<AllocationCase>& info) {
      return std::string(info.param.label);
    });

}  // namespace
}  // namespace tabrin::import
