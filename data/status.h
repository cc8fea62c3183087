// The one shape of a failure below the failure reports (failure.h): what
// failed, the system's own code, and the file. The seam, the table, the
// index and its builder answer with one; the work area turns it into a
// report, or into the words of an unrecoverable failure
// (UnrecoverableText, engine_reports.h).
//
// The system's reasons come first (the seam maps its errno or
// GetLastError to one of them, and keeps the number); the engine's own
// follow.
#ifndef TABRIN_DATA_STATUS_H_
#define TABRIN_DATA_STATUS_H_

#include <cstdint>
#include <ostream>
#include <string>
#include <utility>

namespace tabrin::data {

class [[nodiscard]] Status {
 public:
  enum class Code : uint8_t {
    kOk,
    // The system's answers.
    kNotFound,  // the file or its folder does not exist
    kInUse,     // held by another program, or access refused
    kNoSpace,   // the file system is full
    kQuota,     // the user's quota is exhausted
    kIoError,   // any other failure of a read, write, flush or call
    // The engine's.
    kNoMemory,         // a buffer could not be allocated
    kCannotCreate,     // a file cannot be made or named, or the format cannot
                       // hold what it was asked to write
    kNoTempFile,       // the sort's scratch file cannot be made, written or read
    kUnusable,         // a file this engine cannot use (an index header it does
                       // not understand)
    kCorrupt,          // a damaged file
    kUnusableKey,      // a key expression not understood, or naming no field
    kKeyWidth,         // the key's field is 0 bytes wide
    kTableIncomplete,  // the header counts records beyond the end of the file
    kTableLost,        // the table shrank under a pass over it
  };

  Status() = default;
  // `system_code`: errno or GetLastError, 0 when the failure is the
  // engine's own; `file`: the path concerned, when there is one. A bare
  // code converts, so that `return Status::Code::kNoMemory;` reads as it
  // means.
  Status(Code code, int system_code = 0, std::string file = {})  // NOLINT: implicit
      : code_(code), system_code_(system_code), file_(std::move(file)) {}

  bool ok() const { return code_ == Code::kOk; }
  Code code() const { return code_; }
  int system_code() const { return system_code_; }
  const std::string& file() const { return file_; }

  // The same failure, said of `file`.
  Status Of(std::string file) const { return Status(code_, system_code_, std::move(file)); }

  friend bool operator==(const Status& s, Code code) { return s.code_ == code; }

 private:
  Code code_ = Code::kOk;
  int system_code_ = 0;
  std::string file_;
};

// For test failures: the code's name, the system's code and the file.
const char* CodeName(Status::Code code);
inline std::ostream& operator<<(std::ostream& os, const Status& s) {
  os << CodeName(s.code());
  if (s.system_code() != 0) os << " (system code " << s.system_code() << ")";
  if (!s.file().empty()) os << " " << s.file();
  return os;
}
inline std::ostream& operator<<(std::ostream& os, Status::Code code) {
  return os << CodeName(code);
}

}  // namespace tabrin::data

#endif  // TABRIN_DATA_STATUS_H_
