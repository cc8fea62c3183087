// Feeds arbitrary bytes to the table engine as FIDEEN03.dbf: open, walk in
// both directions, read every field, locate, build and use the name index,
// seek. Nothing may crash, hang or read outside the file.
#include <stddef.h>
#include <stdint.h>
#include <stdlib.h>
#include <unistd.h>

#include <cstdio>
#include <optional>
#include <string>
#include <string_view>

#include "data/failure.h"
#include "data/work_area.h"

namespace {

using tabrin::data::Answer;
using tabrin::data::FailureReport;

// Answers default to everything (or the one answer a report allows) and
// survives the reports that offer neither, as the engine must.
class FuzzFailures : public tabrin::data::FailureHandler {
 public:
  Answer Raise(const FailureReport&) override { return Answer::kDefault; }
  [[noreturn]] void Unrecoverable(unsigned long, std::string_view, std::string_view) override {
    abort();
  }
};

// A private directory made current once, for the whole run.
void EnterScratchDirectory() {
  static bool done = false;
  if (done) return;
  char templ[] = "/tmp/tabrin-dbf-fuzz-XXXXXX";
  if (mkdtemp(templ) == nullptr || chdir(templ) != 0) abort();
  done = true;
}

void WriteFile(const char* name, const uint8_t* data, size_t size) {
  FILE* f = fopen(name, "wb");
  if (f == nullptr) abort();
  if (size > 0) fwrite(data, 1, size, f);
  fclose(f);
}

void ReadFields(tabrin::data::WorkArea& area) {
  for (int i = 1; i <= area.field_count(); ++i) {
    volatile size_t n = area.FieldBytes(i).size();
    (void)n;
    volatile double d = area.NumericValue(i);
    (void)d;
    area.LogicalValue(i);
    area.DateValue(i);
  }
}

void Walk(tabrin::data::WorkArea& area) {
  int steps = 0;
  for (area.GoTop(); !area.eof() && steps < 300; area.Skip(1), ++steps) ReadFields(area);
  steps = 0;
  for (area.GoBottom(); !area.bof() && steps < 300; area.Skip(-1), ++steps) ReadFields(area);
  area.Skip(0);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  EnterScratchDirectory();
  unlink("FIDEEN03.ntx");
  WriteFile("FIDEEN03.dbf", data, size);
  // The memo file exists, so that tables with version 0x83 get that far.
  WriteFile("FIDEEN03.dbt", data, size < 512 ? size : 512);

  FuzzFailures failures;
  tabrin::data::WorkArea area(failures, tabrin::data::Env::Default());
  if (!area.Use("FIDEEN03")) return 0;
  Walk(area);
  area.LocateContains(1, "A");
  area.Continue();
  area.Continue();
  // The same search, turning to the whole table after one entry's walk,
  // and that table's records shared among three threads.
  area.SetContainsWalkLimit(1);
  area.SetContainsThreads(3);
  area.LocateContains(1, "A");
  area.Continue();
  area.Continue();
  area.SetContainsWalkLimit(std::nullopt);
  area.SetContainsThreads(std::nullopt);
  const int name = area.FieldPos("JUG") != 0 ? area.FieldPos("JUG") : 1;
  const std::string key =
      "UPPER(" + (area.field_count() > 0 ? area.field(name).name : std::string("JUG")) + ")";
  // Bounded: the build reads every record, so only small tables are indexed.
  if (area.record_count() <= 5000) {
    if (area.BuildIndex("FIDEEN03", key)) {
      Walk(area);
      area.Seek("A");
      area.Seek("");
      area.LocateContains(name, " ");
      area.Continue();
      area.CloseAll();
      if (area.Use("FIDEEN03") && area.AddIndex("FIDEEN03")) {
        Walk(area);
        area.LocateContains(name, "B");
        area.Continue();
        area.SetContainsWalkLimit(1);
        area.LocateContains(name, "B");
        area.Continue();
        area.Continue();
      }
    }
  }
  area.CloseAll();
  return 0;
}
