/*
 * Builds failure reports as plain values: a shared helper fills the common fields, and a builder
 * adds what its own kind carries, such as a system code or a corruption reason. Nothing is raised
 * here. RetryWhileAsked calls a builder afresh after each failed attempt and stamps the retry
 * count on the result.
 */
#include "data/engine_reports.h"

#include <utility>

namespace tabrin::data {
namespace {

// The two flags sit side by side as bools, so swapped arguments would still compile. can_retry
// binds the loop too: when it is false, RetryWhileAsked stops even if the handler answers retry.
FailureReport Make(std::string_view subsystem, int generic_code, int sub_code,
                   std::string_view routine, bool can_retry, bool can_default,
                   std::string file_name = {}) {
  FailureReport r;
  r.severity = 2;
  r.subsystem = std::string(subsystem);
  r.generic_code = generic_code;
  r.sub_code = sub_code;
  // The text follows the generic code alone, so a table (1001) and an index (1003) that cannot be
  // opened read alike here and differ by sub-code.
  r.description = GenericDescription(generic_code);
  r.can_retry = can_retry;
  r.can_default = can_default;
  r.routine = std::string(routine);
  r.file_name = std::move(file_name);
  return r;
}

}  // namespace

FailureReport TableOpenError(std::string_view routine, std::string file_name, int os_code) {
  FailureReport r = Make("DBFNTX", kCodeOpen, 1001, routine, true, true, std::move(file_name));
  r.os_code = os_code;
  return r;
}

FailureReport CorruptionReport(std::string_view routine, std::string file_name, Corruption why) {
  FailureReport r =
      Make("DBFNTX", kCodeCorruption, 1012, routine, true, true, std::move(file_name));
  r.corruption = why;
  return r;
}

FailureReport RecordReadError(std::string_view routine) {
  return Make("DBFNTX", kCodeRead, 1010, routine, false, false);
}

FailureReport IndexOpenError(std::string_view routine, std::string file_name) {
  return Make("DBFNTX", kCodeOpen, 1003, routine, true, true, std::move(file_name));
}

FailureReport KeyWidthError(std::string_view routine) {
  return Make("DBFNTX", kCodeDataWidth, 1026, routine, false, false);
}

FailureReport WorkareaNotInUse(std::string_view step) {
  FailureReport r = Make("DBCMD", kCodeNotInUse, 2001, step, false, false);
  r.operation = std::string(step);
  return r;
}

FailureReport WorkareaNotIndexed(std::string_view routine) {
  return Make("DBFNTX", kCodeNotIndexed, 1020, routine, false, true);
}

std::string IndexBuildFailureText(const Status& status) {
  switch (status.code()) {
    case Status::Code::kNoMemory:
      return "Not enough room for index buffer";
    case Status::Code::kNoTempFile:
      return "Cannot create temp file";
    // An index file that was made but could not be written whole: said as
    // the sort's scratch file is, with the reason.
    case Status::Code::kNoSpace:
      return "Cannot write index file: disk full";
    case Status::Code::kQuota:
      return "Cannot write index file: disk quota exceeded";
    case Status::Code::kIoError:
      return "Cannot write index file: write error";
    // A status code added later lands here without a compiler warning and yields no words, so a
    // new build failure needs its own case.
    default:
      return "";
  }
}

}  // namespace tabrin::data
