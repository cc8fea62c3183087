// Failure reports and the one way they travel.
//
// The table engine checks what it reads and, when an operation fails, hands
// a FailureReport to the FailureHandler it was given, then does what the
// answer says: on retry it repeats the failed step (raising again, with
// `tries` one higher, if it fails again); on default it gives the step up and
// the operation fails with the state its contract describes. The handler may
// also never return (the user quit, or the failure was unrecoverable). No
// exception ever crosses an operation.
//
// The application installs the real handler (the alert box); tests use a
// scripted one.
#ifndef TABRIN_DATA_FAILURE_H_
#define TABRIN_DATA_FAILURE_H_

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tabrin::data {

// One argument of a failed operation, as the alert lists it.
struct FailureArg {
  char type = 'U';  // C text, N number, L logical, D date, A list, U none
  std::string text;
};

// Why the engine took a file for damaged. Kept with the report so that the
// engine's callers and its tests can tell the checks apart; the alert and
// the logs show only the generic "Corruption detected".
enum class Corruption {
  kNone,
  kHeaderShort,       // the table's header cannot be read whole
  kBadVersion,        // its version byte is neither 0x03 nor 0x83
  kDescriptorsShort,  // its field descriptors cannot be read whole
  kBadFieldType,      // a type letter other than C, N, D, L or M
  kNumericTooWide,    // a numeric field wider than 20
  kIndexFile,         // an index that is not whole pages, or without a usable root
  kIndexPage,         // an index page met later that cannot be read or used
};

struct FailureReport {
  int severity = 2;                        // 2 error, 1 warning
  std::optional<std::string> subsystem;    // "DBFNTX", "DBCMD"; none shows "???"
  int generic_code = 0;                    // kind of failure (GenericDescription)
  std::optional<int> sub_code;             // e.g. 1001; none shows "/???"
  std::optional<std::string> description;  // text of the generic code
  std::string operation;                   // operation text, or empty
  std::string file_name;                   // file concerned, or empty
  int os_code = 0;                         // operating-system error code, 0 none
  std::vector<FailureArg> args;            // the failed operation's arguments
  bool can_retry = false;
  bool can_default = false;
  int tries = 0;                              // times the operation was retried
  Corruption corruption = Corruption::kNone;  // with "Corruption detected"
  // The engine operation during which the failure arose, shown as the
  // innermost routine with line 0 (e.g. "OPENTABLE").
  std::string routine;
};

enum class Answer { kRetry, kDefault };

class FailureHandler {
 public:
  virtual ~FailureHandler() = default;
  // Shows or settles `report` and returns the answer. May not return at all
  // (the program ends). Never answers kRetry unless report.can_retry, nor
  // kDefault unless report.can_default, except for the reports that the
  // caller documents as "offered; answered like default".
  virtual Answer Raise(const FailureReport& report) = 0;
  // A failure the handler itself cannot settle (e.g. 9000 when the index
  // build runs out of memory). `routine` names the engine operation that was
  // running, shown first among the "Called from" lines (empty: none). Never
  // returns.
  [[noreturn]] virtual void Unrecoverable(unsigned long number, std::string_view text,
                                          std::string_view routine) = 0;
};

// The description of a generic code ("Open error" for 21...); "" for codes
// without one.
std::string GenericDescription(int generic_code);

// Generic codes the engine raises.
inline constexpr int kCodeCreate = 20;
inline constexpr int kCodeOpen = 21;
inline constexpr int kCodeRead = 23;
inline constexpr int kCodeCorruption = 32;
inline constexpr int kCodeDataWidth = 34;
inline constexpr int kCodeNotInUse = 35;
inline constexpr int kCodeNotIndexed = 36;

}  // namespace tabrin::data

#endif  // TABRIN_DATA_FAILURE_H_
