// The work area: the rating table, its name index and the current record.
//
// One WorkArea serves one table at a time (work area 1). It ties together the
// dBase table (read-only, opened for exclusive use), the optional NTX index
// that is then the controlling order, the current record and the flags
// end-of-file, beginning-of-file and found. While deleted records are hidden
// (the program's setting, and the default) no positioning operation ever
// stops on one.
//
// The end-of-file record has number record_count() + 1, every field blank
// (character all blanks, numeric 0, date empty, logical false) and is not
// deleted.
//
// While no table is open: eof() and bof() are true, found() false, recno(),
// record_count() and field_count() 0, and field names empty.
//
// Failures are raised through the FailureHandler given at construction and
// answered there (failure.h); files are reached through the Env given with
// it (env.h). The table file and its memo file are never
// written.
#ifndef TABRIN_DATA_WORK_AREA_H_
#define TABRIN_DATA_WORK_AREA_H_

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "data/env.h"
#include "data/failure.h"

namespace tabrin::data {

struct FieldInfo {
  std::string name;  // upper case (a-z changed only)
  char type = 'C';   // 'C', 'N', 'D', 'L' or 'M'
  int width = 0;     // bytes in the record
  int decimals = 0;  // numeric fields; 0 otherwise
};

// A test on the current record, handed to Locate.
using Condition = std::function<bool()>;

class WorkArea {
 public:
  // Every file is reached through `env`, which outlives the work area.
  WorkArea(FailureHandler& failures, Env& env);
  ~WorkArea();
  WorkArea(const WorkArea&) = delete;
  WorkArea& operator=(const WorkArea&) = delete;

  // ---- Table -----------------------------------------------------------------
  // Opens `base_name` + ".dbf" in the current directory (letter case of the
  // file name ignored) read-write for exclusive use. True on success: no
  // index in use, the first visible record by record number is current (or
  // the end-of-file record with eof() and bof() true when none is visible).
  // On failure no table is open.
  bool Use(std::string_view base_name);
  bool used() const;
  // The alias: the base name in upper case ("FIDEEN03"); empty when closed.
  std::string alias() const;
  // The DOS code page the table's header declares for its text (437 or
  // 850); 0 when it declares none the engine knows, or no table is open.
  int code_page() const;
  // Closes the index files and the table; forgets the locate condition.
  void CloseAll();

  // ---- Positioning (in the controlling order) ---------------------------------
  // Each sets found() to false. See the positioning rules in work_area.cc.
  void GoTop();
  void GoBottom();
  // n is 1, -1 or 0.
  void Skip(int n);
  bool eof() const;
  bool bof() const;
  bool found() const;
  // The current record's number; record_count() + 1 on the end-of-file
  // record; 0 while no table is open.
  uint32_t recno() const;
  // From the header, deleted records included.
  uint32_t record_count() const;
  // Whether the current record carries the deletion mark; false at eof.
  bool deleted() const;

  // ---- Settings the engine honours ---------------------------------------------
  // The program sets these from its own settings before it opens the table
  // (the engine knows nothing of where they come from).
  // Whether every positioning operation, the seek and the locate pass over
  // records marked deleted. On by default. A change applies from the next
  // positioning on.
  void set_deleted_hidden(bool hidden);
  bool deleted_hidden() const;
  // The date format of DateText ("dd-mm-yy" by default; see date_format.h).
  void set_date_format(std::string format);
  const std::string& date_format() const;

  // Stores `condition`, goes to top and walks the controlling order to the
  // first visible record for which it is true (found() true), or to the
  // end-of-file record (found() false). Returns found().
  bool Locate(Condition condition);
  // A locate that tests whether upper-cased field `field` (1-based) contains
  // `text` byte for byte. Same result as Locate with that condition; the
  // engine may examine the records in any way it likes. An empty text is
  // contained in no value.
  bool LocateContains(int field, std::string text);
  // Skips 1 and walks on with the stored condition. Does nothing without one.
  bool Continue();
  // How many entries a contains search walks without a match before it
  // answers from a pass over the whole table instead (nothing: the
  // engine's own choice, which grows with the table). The answers are the
  // same either way; tests set it to reach both ways on small tables.
  void SetContainsWalkLimit(std::optional<uint64_t> entries);
  // How many threads a contains search that answers from the whole table
  // shares its records among, and that read records ahead of its walk
  // (nothing: the engine's own choice, by the table's size and the
  // processors). The answers are the same either way; tests set it to
  // split small tables.
  void SetContainsThreads(std::optional<unsigned> threads);

  // ---- Fields of the current record ------------------------------------------
  int field_count() const;
  // REQUIRES: 1 <= i <= field_count().
  const FieldInfo& field(int i) const;
  // 1-based field number of `name` (letter case ignored), or 0.
  int FieldPos(std::string_view name) const;
  // The raw bytes of field i of the current record (blanks at eof). Reading
  // a record that lies beyond the end of the file raises the read error.
  std::string_view FieldBytes(int i);
  // Typed values of field i in the current record.
  double NumericValue(int i);    // 'N': the number written; blanks read as 0
  bool LogicalValue(int i);      // 'L': true for T, t, Y, y
  std::string DateValue(int i);  // 'D': "YYYYMMDD", or "" for the empty date
  // 'D': the date in date_format(); blanks and separators for the empty date.
  std::string DateText(int i);

  // ---- Name index -------------------------------------------------------------
  // Whether `file_name` exists in the current directory, letter case ignored.
  bool FileExists(std::string_view file_name) const;
  // Closes every index in use; the table follows record numbers.
  void ClearIndexList();
  // Opens `base_name` + ".ntx" and makes it the controlling index, then goes
  // to top. False when it cannot be used.
  bool AddIndex(std::string_view base_name);
  // Builds `base_name` + ".ntx" on the key expression `key_text` (a field
  // name or UPPER(field)), makes it the one controlling index, goes to top.
  bool BuildIndex(std::string_view base_name, std::string_view key_text, bool unique = false);
  // Seeks the first visible entry whose key begins with `text` (cut to the
  // key length); found() and the result tell whether one was found.
  bool Seek(std::string_view text);
  // 1 when an index is controlling, 0 otherwise; and its key expression.
  int index_order() const;
  std::string index_key() const;

 private:
  class Impl;
  std::unique_ptr<Impl> impl_;
};

}  // namespace tabrin::data

#endif  // TABRIN_DATA_WORK_AREA_H_
