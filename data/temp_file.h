// Temporary files for the index build, made so that no way out of the build
// (an error, an exception, a crash, SIGKILL) leaves one behind.
//
// Both kinds prefer an unnamed file (O_TMPFILE), which the kernel removes
// with its last descriptor. Where the file system has no unnamed files they
// fall back to mkstemp under a hidden name: a scratch file is unlinked at
// once, so only a kill in the moment between creating and unlinking it can
// leave it; a pending file keeps its hidden name until Commit, so a kill
// during the build leaves that hidden file (never the final name).
#ifndef TABRIN_DATA_TEMP_FILE_H_
#define TABRIN_DATA_TEMP_FILE_H_

#include <string>

namespace tabrin::data {

// The directory part of `path` ("." when it has none).
std::string DirectoryOf(const std::string& path);

// Opens a read-write scratch file in `dir` that has no name. Returns the
// descriptor, or -1 with errno set.
int OpenScratchFile(const std::string& dir);

// A file written under no name (or a hidden one) and given its final name
// only when complete.
class PendingFile {
 public:
  PendingFile() = default;
  // Closes the file; one that was never committed leaves nothing behind.
  ~PendingFile();
  PendingFile(const PendingFile&) = delete;
  PendingFile& operator=(const PendingFile&) = delete;

  // Creates the file in the directory of `final_path`. False with errno set
  // when it cannot be created.
  bool Create(const std::string& final_path);
  // REQUIRES: Create succeeded. The descriptor, open for writing.
  int fd() const { return fd_; }
  // Gives the written file the name passed to Create, replacing any file of
  // that name. False (and nothing left behind) when it cannot.
  bool Commit();

 private:
  bool CommitUnnamed();

  int fd_ = -1;
  bool unnamed_ = false;  // O_TMPFILE: no name until Commit
  std::string final_path_;
  std::string temp_path_;  // the hidden name, while one exists
};

}  // namespace tabrin::data

#endif  // TABRIN_DATA_TEMP_FILE_H_
