#include "data/temp_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <ctime>

namespace tabrin::data {
namespace {

// File systems without unnamed files answer O_TMPFILE with one of these.
bool NoUnnamedFiles(int err) { return err == EOPNOTSUPP || err == EISDIR || err == EINVAL; }

std::string BaseOf(const std::string& path) {
  size_t slash = path.rfind('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

// mkstemp under `pattern` (ending in XXXXXX). Returns the descriptor or -1.
int MakeHidden(std::string* pattern) {
  std::string buf = *pattern;
  int fd = mkostemp(buf.data(), O_CLOEXEC);
  if (fd >= 0) *pattern = buf;
  return fd;
}

}  // namespace

std::string DirectoryOf(const std::string& path) {
  size_t slash = path.rfind('/');
  if (slash == std::string::npos) return ".";
  if (slash == 0) return "/";
  return path.substr(0, slash);
}

int OpenScratchFile(const std::string& dir) {
  int fd = open(dir.c_str(), O_TMPFILE | O_RDWR | O_EXCL | O_CLOEXEC, 0600);
  if (fd >= 0 || !NoUnnamedFiles(errno)) return fd;
  std::string name = dir + "/.tabrin-sort-XXXXXX";
  fd = MakeHidden(&name);
  if (fd >= 0) unlink(name.c_str());
  return fd;
}

PendingFile::~PendingFile() {
  if (fd_ >= 0) close(fd_);
  if (!temp_path_.empty()) unlink(temp_path_.c_str());
}

bool PendingFile::Create(const std::string& final_path) {
  final_path_ = final_path;
  std::string dir = DirectoryOf(final_path);
  fd_ = open(dir.c_str(), O_TMPFILE | O_WRONLY | O_CLOEXEC, 0666);
  if (fd_ >= 0) {
    unnamed_ = true;
    return true;
  }
  if (!NoUnnamedFiles(errno)) return false;
  std::string name = dir + "/." + BaseOf(final_path) + ".XXXXXX";
  fd_ = MakeHidden(&name);
  if (fd_ < 0) return false;
  temp_path_ = name;
  // mkstemp makes the file private; give it the mode a plain create would.
  mode_t mask = umask(0);
  umask(mask);
  fchmod(fd_, 0666 & ~mask);
  return true;
}

bool PendingFile::Commit() {
  if (unnamed_) return CommitUnnamed();
  if (rename(temp_path_.c_str(), final_path_.c_str()) != 0) return false;
  temp_path_.clear();
  return true;
}

// An unnamed file gets a name by linkat, which never replaces a file. When
// the final name is free (the usual case: the index was missing) the link
// is the whole commit. Otherwise the file is linked under a hidden name and
// renamed over the old one.
bool PendingFile::CommitUnnamed() {
  char proc[64];
  std::snprintf(proc, sizeof proc, "/proc/self/fd/%d", fd_);
  if (linkat(AT_FDCWD, proc, AT_FDCWD, final_path_.c_str(), AT_SYMLINK_FOLLOW) == 0) return true;
  if (errno != EEXIST) return false;
  std::string prefix = DirectoryOf(final_path_) + "/." + BaseOf(final_path_) + ".";
  unsigned long stamp = static_cast<unsigned long>(std::time(nullptr)) ^ (unsigned long)getpid()
                                                                             << 16;
  for (int attempt = 0; attempt < 16; ++attempt) {
    std::string name = prefix + std::to_string(stamp + attempt);
    if (linkat(AT_FDCWD, proc, AT_FDCWD, name.c_str(), AT_SYMLINK_FOLLOW) != 0) {
      if (errno == EEXIST) continue;
      return false;
    }
    temp_path_ = name;
    if (rename(temp_path_.c_str(), final_path_.c_str()) != 0) return false;
    temp_path_.clear();
    return true;
  }
  return false;
}

}  // namespace tabrin::data
