// tabrin-import: turns a rating list as FIDE publishes it into the table
// tabrin reads, and its index (see the manual page tabrin-import.1).
#include <chrono>
#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

#include "browse/program_values.h"
#include "data/env.h"
#include "import/import_command_line.h"
#include "import/list_reader.h"
#include "import/run_import.h"
#include "screen/standard_error.h"

// Help, version and usage errors are settled here; an actual import goes to RunImport, whose
// result becomes the exit status.
int main(int argc, char** argv) {
  namespace import = tabrin::import;
  const tabrin::browse::ProgramValues program = tabrin::browse::StandardProgramValues();
  std::vector<std::string_view> args;
  for (int i = 1; i < argc; ++i) args.emplace_back(argv[i]);
  // The joined file name is a temporary that lives until this call returns, which is enough
  // because the help text copies it.
  const import::ImportRequest request = import::ReadImportCommandLine(args, program.FICHW + ".dbf");
  switch (request.action) {
    case import::ImportRequest::Action::kPrint:
      std::fputs(request.text.c_str(), stdout);
      // Flushing here lets a failed write, such as to a full disk, show in the exit status instead
      // of going unnoticed at exit.
      return std::fflush(stdout) == 0 ? 0 : 1;
    case import::ImportRequest::Action::kRefuse:
      tabrin::screen::WriteStandardError(request.text);
      return 2;
    case import::ImportRequest::Action::kImport:
      break;
  }

  // A steady clock, so that setting the system time during an import cannot distort the durations.
  const auto start = std::chrono::steady_clock::now();
  import::ImportIo io{tabrin::data::Env::Default(), import::OpenList,
                      [](std::string_view s) {
                        std::fwrite(s.data(), 1, s.size(), stdout);
  // Without the flush, output to a pipe or a file would wait in stdio's buffer.
  std::fflush(stdout);
}
, [](std::string_view s) { tabrin::screen::WriteStandardError(s); },
    tabrin::screen::StandardErrorIsTerminal(), [start] {
      // Milliseconds since `start`, which is captured by value.
      return static_cast<uint64_t>(std::chrono::duration_cast<std::chrono::milliseconds>(
                                       std::chrono::steady_clock::now() - start)
                                       .count());
    },
}
;
return import::RunImport(request, {program.FICHW, program.C_JUGW}, io);
}
