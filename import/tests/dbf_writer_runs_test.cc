// The dBase writer hands its sink whole runs of the sink's size, each at a
// multiple of it from the start, whatever the mix of single records and
// ready-made blocks, and the table's bytes do not depend on the run size.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "import/tests/string_sink.h"
#include "tools/dbf_writer.h"

namespace tabrin::import {
namespace {

class RunSink : public StringSink {
 public:
  explicit RunSink(size_t run) : run_(run) {}
  bool Append(const void* data, size_t size) override {
    offsets.push_back(bytes.size());
    return StringSink::Append(data, size);
  }
  size_t run_bytes() const override { return run_; }

  std::vector<size_t> offsets;

 private:
  size_t run_;
};

std::string Table(tools::DbfSink& sink) {
  tools::DbfWriter writer(sink, {{"JUG", 'C', 33, 0}, {"ELO", 'N', 4, 0}});
  for (int i = 0; i < 3000; ++i) {
    const std::string name = "PLAYER " + std::to_string(i);
    if (i % 500 < 400) {
      writer.Add(std::vector<std::string_view>{name, std::to_string(2000 + i % 800)});
    } else {
      // A block of records made beforehand, as the threaded import hands
      // them on.
      std::string block;
      for (int j = 0; j < 7; ++j) writer.AppendRecord({name, "1999"}, &block);
      writer.AddRecords(block, 7);
    }
  }
  EXPECT_TRUE(writer.Finish());
  return static_cast<StringSink&>(sink).bytes;
}

TEST(DbfWriterRunsTest, AppendsWholeRunsAtTheirOwnOffsets) {
  StringSink reference;
  const std::string expected = Table(reference);
  for (const size_t run : {size_t{1}, size_t{4096}, size_t{65536}, size_t{1} << 20}) {
    SCOPED_TRACE("runs of " + std::to_string(run) + " bytes");
    RunSink sink(run);
    EXPECT_EQ(Table(sink), expected);
    ASSERT_FALSE(sink.offsets.empty());
    for (const size_t at : sink.offsets) EXPECT_EQ(at % run, 0u) << "an append at " << at;
  }
}

}  // namespace
}  // namespace tabrin::import
