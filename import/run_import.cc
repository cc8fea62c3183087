/*
 * Drives one import from request to exit status. The replacement is begun first, the list is then
 * copied through a DbfWriter into the pending table, the index is built from that finished table,
 * and Commit puts both in place. Each failure returns 1 through Fail, and the summary is printed
 * only after a successful commit.
 */
#include "import/run_import.h"

#include <memory>
#include <utility>
#include <vector>

#include "import/copy_list.h"
#include "import/import_summary.h"
#include "import/list_reader.h"
#include "import/pending_sink.h"
#include "import/table_layout.h"
#include "import/table_replacement.h"

namespace tabrin::import {
namespace {

std::string InDirectory(const std::string& directory, const std::string& file) {
  if (directory == ".") return file;
  // The directory must not be empty here, because back() needs a last character.
  if (directory.back() == '/' || directory.back() == '\\') return directory + file;
  return directory + "/" + file;
}

int Fail(ImportIo& io, const std::string& what) {
  io.err("tabrin-import: " + what + "\n");
  return 1;
}

}  // namespace

int RunImport(const ImportRequest& request, const TableNames& names, ImportIo& io) {
  const uint64_t start = io.clock();
  const std::string table_path = InDirectory(request.directory, names.base_name + ".dbf");
  const std::string index_path = InDirectory(request.directory, names.base_name + ".ntx");

  std::string error;
  // Comes before the list is opened, so that a table in use, or present without --replace, is
  // refused before any reading.
  std::unique_ptr<TableReplacement> replacement =
      TableReplacement::Begin(io.env, table_path, index_path, request.replace, &error);
  if (replacement == nullptr) return Fail(io, error);

  std::unique_ptr<ListReader> reader = io.open_list(request.list, &error);
  if (reader == nullptr) return Fail(io, request.list + ": " + error);

  TableLayout layout(reader->info());
  PendingSink sink(replacement->table());
  tools::DbfWriter writer(sink, layout.fields(), TableLayout::kVersion,
                          TableLayout::kLanguageDriver);
  std::unique_ptr<ProgressLine> progress;
  if (io.err_is_terminal) progress = std::make_unique<ProgressLine>(io.clock, io.err);
  const ByteSource& source = reader->source();
  CopyResult copied = CopyList(*reader, layout, writer, [&](uint64_t players) {
    if (progress) progress->Update(players, source.consumed(), source.total());
  });
  // Fail writes to the same err, so the progress line is wiped before a message can follow it.
  if (progress) progress->Clear();
  // Finish runs only after a complete copy, and its failure is reported below as a failed write.
  const bool written = copied.outcome == CopyResult::Outcome::kDone && writer.Finish();
  if (!written) {
    // These outcomes are blamed on the list. A failed write or Finish is blamed on the table, with
    // the reason taken from the sink.
    if (copied.outcome != CopyResult::Outcome::kDone &&
        copied.outcome != CopyResult::Outcome::kWriteFailed) {
      return Fail(io, request.list + ": " + copied.Reason());
    }
    return Fail(io, table_path + ": cannot be written: " + StatusText(sink.status()));
  }
  const uint64_t read_done = io.clock();

  if (!replacement->BuildIndex("UPPER(" + names.name_field + ")", &error)) {
    return Fail(io, error);
  }
  const uint64_t index_done = io.clock();
  if (!replacement->Commit(&error)) return Fail(io, error);

  ImportSummary summary;
  summary.players = copied.players;
  summary.table = table_path;
  summary.layout = reader->info().layout;
  summary.period = reader->info().period;
  summary.conversions = reader->conversions();
  summary.damage = copied.damage;
  for (size_t i = 0; i < layout.fields().size(); ++i) {
    if (layout.cuts()[i] > 0) summary.cuts.emplace_back(layout.fields()[i].name, layout.cuts()[i]);
  }
  // The reading time includes Begin and opening the list; the index time leaves out the commit.
  // Clock values 1000, 6000 and 7500 give 5000 and 1500.
  summary.read_ms = read_done - start;
  summary.index_ms = index_done - read_done;
  io.out("tabrin-import: " + SummaryLine(summary) + "\n");
  return 0;
}

}  // namespace tabrin::import
