/*
 * Gives each status code a short fixed text, which the stream operators in status.h print;
 * Status(kInUse, 13) comes out as "in use (system code 13)".
 */
#include "data/status.h"

namespace tabrin::data {

// The results are string literals, so callers may keep the pointer and must not free it.
const char* CodeName(Status::Code code) {
  // Without a default label, compilers can warn when a new code has no case here.
  switch (code) {
    case Status::Code::kOk:
      return "ok";
    case Status::Code::kNotFound:
      return "not found";
    case Status::Code::kInUse:
      return "in use";
    case Status::Code::kNoSpace:
      return "no space";
    case Status::Code::kQuota:
      return "quota exceeded";
    case Status::Code::kIoError:
      return "I/O error";
    case Status::Code::kNoMemory:
      return "no memory";
    case Status::Code::kCannotCreate:
      return "cannot create";
    case Status::Code::kNoTempFile:
      return "no temp file";
    case Status::Code::kUnusable:
      return "unusable";
    case Status::Code::kCorrupt:
      return "corrupt";
    case Status::Code::kUnusableKey:
      return "unusable key";
    case Status::Code::kKeyWidth:
      return "key width";
    case Status::Code::kTableIncomplete:
      return "table incomplete";
    case Status::Code::kTableLost:
      return "table lost";
  }
  return "?";
}

}  // namespace tabrin::data
