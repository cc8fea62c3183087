// The operating-system seam on POSIX systems (Linux first).
//
// Exclusive use is an exclusive non-blocking flock on a file opened
// read-write, or read-only where write access is refused; the lock is what
// refuses a second copy of the program, whatever the open mode.
//
// Unnamed files: pending and scratch files are made with O_TMPFILE, which
// the kernel removes with their last descriptor. Where the file system has
// none they fall back to mkstemp under a hidden name: a scratch file is
// unlinked at once; a pending file keeps its hidden name (file_names.h)
// until Commit, so a killed build leaves that name behind (never the final
// one), and RemoveLeftovers clears it on the next build.
//
// Durability: a rename or link alone may reach the disk before the data it
// names, so that a power cut leaves the final name over an empty or partial
// file. Commit therefore flushes the data (fdatasync) before the file gets
// its name, and the directory (fsync) after, so that the name is on disk
// too when Commit returns.
//
// Mappings that lose their file. The lock is advisory: another program can
// truncate the table while it is mapped, and touching a page beyond the new
// end raises SIGBUS. Every mapping is listed in a small table that the
// SIGBUS handler reads; a fault inside a listed mapping is answered by
// mapping zero pages over the rest of it and marking it faulted, and the
// faulting read then completes with zeros. Any other SIGBUS is passed on to
// the handler that was installed before (the terminal's, which restores the
// screen and dies; or a sanitizer's), or to the default action. The handler
// is put in front again at every new mapping, so it stays first in the
// chain even when the terminal installs its handlers later.
#include <dirent.h>
#include <fcntl.h>
#include <sched.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <memory>

#include "data/env.h"
#include "data/file_names.h"

namespace tabrin::data {
namespace {

// The status of a failed call, errno kept.
Status StatusOf(int err) {
  switch (err) {
    case 0:
      return Status();
    case ENOENT:
    case ENOTDIR:
      return Status(Status::Code::kNotFound, err);
    case EACCES:
    case EPERM:
    case EROFS:
    case EWOULDBLOCK:
    case ETXTBSY:
      return Status(Status::Code::kInUse, err);
    case ENOSPC:
      return Status(Status::Code::kNoSpace, err);
#ifdef EDQUOT
    case EDQUOT:
      return Status(Status::Code::kQuota, err);
#endif
    default:
      return Status(Status::Code::kIoError, err);
  }
}

// Write access refused, where read access may still be granted.
bool WriteRefused(int err) { return err == EACCES || err == EPERM || err == EROFS; }

// File systems without unnamed files answer O_TMPFILE with one of these.
bool NoUnnamedFiles(int err) { return err == EOPNOTSUPP || err == EISDIR || err == EINVAL; }

size_t ReadAtFd(int fd, uint64_t offset, void* out, size_t size) {
  size_t done = 0;
  while (done < size) {
    const ssize_t n =
        pread(fd, static_cast<char*>(out) + done, size - done, static_cast<off_t>(offset + done));
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    done += static_cast<size_t>(n);
  }
  return done;
}

// Writes all of `data`; 0 or the errno of the failure (ENOSPC for a write
// that the system cut short without saying why).
int WriteAllFd(int fd, const void* data, size_t size) {
  const char* p = static_cast<const char*>(data);
  while (size > 0) {
    const ssize_t n = write(fd, p, size);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return errno;
    if (n == 0) return ENOSPC;
    p += n;
    size -= static_cast<size_t>(n);
  }
  return 0;
}

int OpenRetrying(const char* path, int flags, mode_t mode = 0) {
  int fd;
  do {
    fd = open(path, flags, mode);
  } while (fd < 0 && errno == EINTR);
  return fd;
}

// Writes all of `data` at `offset`; 0 or the errno of the failure.
int WriteAtFd(int fd, uint64_t offset, const void* data, size_t size) {
  const char* p = static_cast<const char*>(data);
  while (size > 0) {
    const ssize_t n = pwrite(fd, p, size, static_cast<off_t>(offset));
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return errno;
    if (n == 0) return ENOSPC;
    p += n;
    offset += static_cast<uint64_t>(n);
    size -= static_cast<size_t>(n);
  }
  return 0;
}

// Puts the entries of directory `dir` on disk: 0 or the errno of the
// failure. A directory that cannot be opened for reading (a folder with
// write and search rights only) cannot be flushed by a program, nor one on
// a file system that syncs no directories (EINVAL); both count as done.
int SyncDirectory(const std::string& dir) {
  const int fd = OpenRetrying(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return 0;
  int err = 0;
  if (fsync(fd) != 0 && errno != EINVAL) err = errno;
  close(fd);
  return err;
}

// mkstemp under `pattern` (ending in XXXXXX). The descriptor or -1.
int MakeHidden(std::string* pattern) {
  std::string buf = *pattern;
  const int fd = mkostemp(buf.data(), O_CLOEXEC);
  if (fd >= 0) *pattern = buf;
  return fd;
}

// ---- Mappings that survive the loss of their file ----------------------------

struct GuardSlot {
  std::atomic<uintptr_t> begin{0};  // 0: free
  std::atomic<uintptr_t> end{0};
  std::atomic<bool> faulted{false};
};
static_assert(std::atomic<uintptr_t>::is_always_lock_free && std::atomic<bool>::is_always_lock_free,
              "the SIGBUS handler may only touch lock-free atomics");

// The program maps one table at a time; a few more slots cover tests that
// hold several. A mapping made when every slot is taken is simply not
// guarded.
constexpr int kGuardSlots = 16;
GuardSlot g_slots[kGuardSlots];
struct sigaction g_previous_bus;

uintptr_t PageSize() {
  static const uintptr_t size = static_cast<uintptr_t>(sysconf(_SC_PAGESIZE));
  return size;
}

void PassOn(int signo, siginfo_t* info, void* context) {
  const struct sigaction& before = g_previous_bus;
  if (before.sa_flags & SA_SIGINFO) {
    if (before.sa_sigaction != nullptr) {
      before.sa_sigaction(signo, info, context);
      return;
    }
  } else if (before.sa_handler != SIG_DFL && before.sa_handler != SIG_IGN &&
             before.sa_handler != nullptr) {
    before.sa_handler(signo);
    return;
  }
  // The default action: die of the signal. It stays blocked until this
  // handler returns, and a fault simply happens again.
  signal(signo, SIG_DFL);
  raise(signo);
}

// ThreadSanitizer hooks mmap and takes the zero pages mapped over a lost
// mapping for a write by the faulting thread, which races with every other
// thread reading the table. The replacement is deliberate and harmless: no
// thread writes those pages, and a reader sees the file's bytes before the
// loss and zeros after, never a torn value it acts on (the faulted flag
// makes the read an error). With writes ignored around the remap, the hook
// forgets the pages' history instead of recording a write.
#if defined(__SANITIZE_THREAD__)
extern "C" void AnnotateIgnoreWritesBegin(const char* file, int line);
extern "C" void AnnotateIgnoreWritesEnd(const char* file, int line);
void* MapZeroPagesOver(uintptr_t from, uintptr_t end) {
  AnnotateIgnoreWritesBegin(__FILE__, __LINE__);
  void* p = mmap(reinterpret_cast<void*>(from), end - from, PROT_READ,
                 MAP_PRIVATE | MAP_ANONYMOUS | MAP_FIXED, -1, 0);
  AnnotateIgnoreWritesEnd(__FILE__, __LINE__);
  return p;
}
#else
void* MapZeroPagesOver(uintptr_t from, uintptr_t end) {
  return mmap(reinterpret_cast<void*>(from), end - from, PROT_READ,
              MAP_PRIVATE | MAP_ANONYMOUS | MAP_FIXED, -1, 0);
}
#endif

void OnBus(int signo, siginfo_t* info, void* context) {
  const int saved_errno = errno;
  // Only faults (si_code > 0) carry the address; a SIGBUS sent by kill does
  // not.
  if (info != nullptr && info->si_code > 0) {
    const uintptr_t at = reinterpret_cast<uintptr_t>(info->si_addr);
    for (GuardSlot& slot : g_slots) {
      const uintptr_t begin = slot.begin.load();
      const uintptr_t end = slot.end.load();
      if (begin == 0 || at < begin || at >= end) continue;
      // The file is no longer what was mapped: everything from this page on
      // reads as zeros, in one go rather than a fault per page.
      const uintptr_t from = at / PageSize() * PageSize();
      if (MapZeroPagesOver(from, end) == MAP_FAILED) break;
      slot.faulted.store(true);
      errno = saved_errno;
      return;
    }
  }
  errno = saved_errno;
  PassOn(signo, info, context);
}

// Puts OnBus first in the chain of SIGBUS handlers, unless it is there.
void InstallBusHandler() {
  struct sigaction now {};
  if (sigaction(SIGBUS, nullptr, &now) != 0) return;
  if ((now.sa_flags & SA_SIGINFO) && now.sa_sigaction == OnBus) return;
  struct sigaction action {};
  action.sa_sigaction = OnBus;
  sigemptyset(&action.sa_mask);
  action.sa_flags = SA_SIGINFO | SA_ONSTACK;
  struct sigaction before {};
  if (sigaction(SIGBUS, &action, &before) == 0) g_previous_bus = before;
}

class PosixMapping final : public FileMapping {
 public:
  PosixMapping(void* base, uint64_t size) {
    data_ = static_cast<const char*>(base);
    size_ = size;
    InstallBusHandler();
    const uintptr_t begin = reinterpret_cast<uintptr_t>(base);
    for (GuardSlot& s : g_slots) {
      uintptr_t expected = 0;
      if (!s.begin.compare_exchange_strong(expected, begin)) continue;
      s.faulted.store(false);
      s.end.store(begin + size);
      slot_ = &s;
      break;
    }
  }
  ~PosixMapping() override {
    if (slot_ != nullptr) {
      slot_->end.store(0);
      slot_->begin.store(0);
    }
    munmap(const_cast<char*>(data_), size_);
  }

  void Advise(Advice advice) override {
    int how = MADV_NORMAL;
    if (advice == Advice::kRandom) how = MADV_RANDOM;
    if (advice == Advice::kSequential) how = MADV_SEQUENTIAL;
    madvise(const_cast<char*>(data_), size_, how);
  }

  void Populate(uint64_t offset, uint64_t size) override {
    if (offset >= size_) return;
    const uint64_t end = offset + std::min(size, size_ - offset);
    const uint64_t begin = offset / PageSize() * PageSize();
    char* at = const_cast<char*>(data_) + begin;
    const auto length = static_cast<size_t>(end - begin);
#ifdef MADV_POPULATE_READ
    // Fails without a signal where the file has lost the pages (EFAULT).
    if (madvise(at, length, MADV_POPULATE_READ) == 0 || errno != EINVAL) return;
#endif
    // A kernel without it (before Linux 5.14): at least have the pages read
    // ahead, so that entering each finds it in memory.
    madvise(at, length, MADV_WILLNEED);
  }

  bool InLargePage(uint64_t offset) const override {
#ifdef __linux__
    if (offset >= size_) return false;
    // The least large page taken as one: a MiB (of 4 KiB pages). A file
    // written in large runs is kept in pages of 2 MiB; below a MiB, too
    // few of the records a walk meets here and there share a page for its
    // entries to cost less than reads of the file.
    const uintptr_t page = PageSize();
    const uintptr_t large = 256 * page;
    const uintptr_t begin = reinterpret_cast<uintptr_t>(data_);
    const uintptr_t at = begin + static_cast<uintptr_t>(offset);
    const uintptr_t region = at / large * large;
    // A page of the same MiB far from the one read: a small page is entered
    // with only its near neighbours (64 KiB of them at most), a large one
    // whole.
    const uintptr_t probe = at - region < large / 2 ? region + large - page : region;
    if (probe < begin || probe - begin + page > size_) return false;
    // The system's own list of which pages are mapped; its "present" bit
    // needs no privilege.
    const int fd = open("/proc/self/pagemap", O_RDONLY | O_CLOEXEC);
    if (fd < 0) return false;
    uint64_t entry = 0;
    const bool read =
        ReadAtFd(fd, probe / page * sizeof entry, &entry, sizeof entry) == sizeof entry;
    close(fd);
    return read && (entry >> 63) != 0;
#else
    static_cast<void>(offset);
    return false;
#endif
  }

  // Unless every slot of the guard was taken when it was made.
  bool guarded() const override { return slot_ != nullptr; }

  bool faulted() const override {
    // The reads before this call are made before the flag is read: a fault
    // they raised has been handled on this thread by then.
    std::atomic_signal_fence(std::memory_order_seq_cst);
    return slot_ != nullptr && slot_->faulted.load(std::memory_order_relaxed);
  }

  bool Resident(uint64_t offset, uint64_t size) const override {
    if (size == 0 || offset > size_ || size > size_ - offset) return false;
    static const uint64_t page = static_cast<uint64_t>(sysconf(_SC_PAGESIZE));
    uint64_t at = offset / page * page;
    const uint64_t end = offset + size;
    // mincore wants the mapping's own, page-aligned address; nothing is
    // written through it.
    unsigned char in[64];
    while (at < end) {
      const uint64_t pages = std::min<uint64_t>(sizeof in, (end - at + page - 1) / page);
      const uint64_t length = std::min(pages * page, size_ - at);
      if (mincore(const_cast<char*>(data_) + at, static_cast<size_t>(length), in) != 0) {
        return false;
      }
      for (uint64_t i = 0; i < pages; ++i) {
        if ((in[i] & 1) == 0) return false;
      }
      at += pages * page;
    }
    return true;
  }

 private:
  GuardSlot* slot_ = nullptr;
};

// ---- Files -------------------------------------------------------------------

class PosixExclusiveFile final : public ExclusiveFile {
 public:
  // `keep` is held as long as the file is: a pending file's token, which
  // tells it that a view of it lives.
  PosixExclusiveFile(int fd, bool read_only, std::shared_ptr<const void> keep = nullptr)
      : fd_(fd), read_only_(read_only), keep_(std::move(keep)) {}
  ~PosixExclusiveFile() override { close(fd_); }

  size_t ReadAt(uint64_t offset, void* out, size_t size) override {
    return ReadAtFd(fd_, offset, out, size);
  }

  std::optional<uint64_t> Size() override {
    struct stat st;
    if (fstat(fd_, &st) != 0 || !S_ISREG(st.st_mode)) return std::nullopt;
    return static_cast<uint64_t>(st.st_size);
  }

  void Advise(Advice advice) override {
    int how = POSIX_FADV_NORMAL;
    if (advice == Advice::kRandom) how = POSIX_FADV_RANDOM;
    if (advice == Advice::kSequential) how = POSIX_FADV_SEQUENTIAL;
    posix_fadvise(fd_, 0, 0, how);
  }

  void WillNeed(uint64_t offset, uint64_t size) override {
    // A length of 0 would mean "to the end of the file".
    if (size == 0 || offset > uint64_t{INT64_MAX} || size > uint64_t{INT64_MAX} - offset) return;
    posix_fadvise(fd_, static_cast<off_t>(offset), static_cast<off_t>(size), POSIX_FADV_WILLNEED);
  }

  std::unique_ptr<FileMapping> Map() override {
    const std::optional<uint64_t> size = Size();
    if (!size || *size == 0 || *size > SIZE_MAX) return nullptr;
    void* p = mmap(nullptr, static_cast<size_t>(*size), PROT_READ, MAP_SHARED, fd_, 0);
    if (p == MAP_FAILED) return nullptr;
    return std::make_unique<PosixMapping>(p, *size);
  }

  std::unique_ptr<ExclusiveFile> OpenReader() override {
#ifdef __linux__
    // The same file whatever has happened to its name since; a lock is
    // held by an open file, not a descriptor, so closing this one leaves
    // the table's flock in place.
    char proc[64];
    std::snprintf(proc, sizeof proc, "/proc/self/fd/%d", fd_);
    const int fd = OpenRetrying(proc, O_RDONLY | O_CLOEXEC);
    if (fd < 0) return nullptr;
    return std::make_unique<PosixExclusiveFile>(fd, true, keep_);
#else
    return nullptr;
#endif
  }

  bool read_only() const override { return read_only_; }

 private:
  int fd_;
  bool read_only_;
  std::shared_ptr<const void> keep_;
};

class PosixPendingFile final : public PendingFile {
 public:
  PosixPendingFile(int fd, std::string final_path, std::string hidden_path)
      : fd_(fd), final_path_(std::move(final_path)), hidden_path_(std::move(hidden_path)) {}
  ~PosixPendingFile() override {
    if (fd_ >= 0) close(fd_);
    if (!hidden_path_.empty()) unlink(hidden_path_.c_str());
  }

  const std::string& final_path() const override { return final_path_; }

  Status Append(const void* data, size_t size) override {
    if (!status_.ok()) return status_;
    if (const int err = WriteAllFd(fd_, data, size); err != 0) status_ = StatusOf(err);
    if (status_.ok()) size_ += size;
    flushed_ = false;
    return status_;
  }

  Status WriteAt(uint64_t offset, const void* data, size_t size) override {
    if (!status_.ok()) return status_;
    if (offset > size_ || size > size_ - offset) {
      status_ = StatusOf(EINVAL);
    } else if (const int err = WriteAtFd(fd_, offset, data, size); err != 0) {
      status_ = StatusOf(err);
    }
    flushed_ = false;
    return status_;
  }

  std::unique_ptr<ExclusiveFile> ReadBack() override {
    const int fd = fcntl(fd_, F_DUPFD_CLOEXEC, 0);
    if (fd < 0) return nullptr;
    return std::make_unique<PosixExclusiveFile>(fd, false, views_);
  }

  Status Flush() override {
    if (!status_.ok() || flushed_) return status_;
    int err = 0;
    do {
      err = fdatasync(fd_) == 0 ? 0 : errno;
    } while (err == EINTR);
    if (err != 0) status_ = StatusOf(err);
    flushed_ = status_.ok();
    return status_;
  }

  Status Commit() override {
    if (!status_.ok()) return status_;
    if (views_.use_count() > 1) return status_ = Status(Status::Code::kInUse, EBUSY);
    // The data first: a name given before it would survive a power cut
    // over a file without its contents.
    if (Status flushed = Flush(); !flushed.ok()) return flushed;
    if (!(hidden_path_.empty() ? CommitUnnamed() : CommitHidden())) {
      return status_ = StatusOf(errno);
    }
    if (const int dir_err = SyncDirectory(DirectoryOf(final_path_)); dir_err != 0) {
      // The name may not survive a power cut: taken back, so that no
      // caller believes in a file the disk may not hold.
      unlink(final_path_.c_str());
      return status_ = StatusOf(dir_err);
    }
    return status_;
  }

 private:
  bool CommitHidden() {
    if (rename(hidden_path_.c_str(), final_path_.c_str()) != 0) return false;
    hidden_path_.clear();
    return true;
  }

  // An unnamed file gets a name by linkat, which never replaces a file.
  // When the final name is free (the usual case: the index was missing)
  // the link is the whole commit. Otherwise the file is linked under a
  // hidden name and renamed over the old one.
  bool CommitUnnamed() {
    char proc[64];
    std::snprintf(proc, sizeof proc, "/proc/self/fd/%d", fd_);
    if (linkat(AT_FDCWD, proc, AT_FDCWD, final_path_.c_str(), AT_SYMLINK_FOLLOW) == 0) return true;
    if (errno != EEXIST) return false;
    const std::string prefix = DirectoryOf(final_path_) + "/" + HiddenPrefixOf(final_path_);
    // Six digits, so that RemoveLeftovers knows the name too.
    const unsigned long stamp =
        static_cast<unsigned long>(std::time(nullptr)) ^ static_cast<unsigned long>(getpid()) << 16;
    for (unsigned long attempt = 0; attempt < 16; ++attempt) {
      const std::string name = prefix + std::to_string((stamp + attempt) % 900000 + 100000);
      if (linkat(AT_FDCWD, proc, AT_FDCWD, name.c_str(), AT_SYMLINK_FOLLOW) != 0) {
        if (errno == EEXIST) continue;
        return false;
      }
      hidden_path_ = name;
      return CommitHidden();
    }
    return false;
  }

  int fd_;
  std::string final_path_;
  std::string hidden_path_;  // the hidden name, while one exists
  uint64_t size_ = 0;        // bytes appended
  bool flushed_ = false;     // on disk, nothing written since
  // Shared with every read view: more than one owner means a view lives.
  std::shared_ptr<const void> views_ = std::make_shared<int>(0);
  Status status_;
};

class PosixScratchFile final : public ScratchFile {
 public:
  explicit PosixScratchFile(int fd) : fd_(fd) {}
  ~PosixScratchFile() override { close(fd_); }

  Status Append(const void* data, size_t size) override {
    return StatusOf(WriteAllFd(fd_, data, size));
  }
  size_t ReadAt(uint64_t offset, void* out, size_t size) override {
    return ReadAtFd(fd_, offset, out, size);
  }

 private:
  int fd_;
};

struct DirCloser {
  void operator()(DIR* d) const { closedir(d); }
};

unsigned long long FreeFromMeminfo() {
  std::FILE* f = std::fopen("/proc/meminfo", "r");
  if (f == nullptr) return 0;
  char line[256];
  unsigned long long kb = 0;
  while (std::fgets(line, sizeof line, f) != nullptr) {
    if (std::strncmp(line, "MemAvailable:", 13) == 0) {
      std::sscanf(line + 13, "%llu", &kb);
      break;
    }
  }
  std::fclose(f);
  return kb;
}

class PosixEnv final : public Env {
 public:
  std::unique_ptr<ExclusiveFile> OpenExclusive(const std::string& path, Status* status) override {
    // O_NONBLOCK: a FIFO in the table's place must not hang the open.
    const int flags = O_CLOEXEC | O_NOCTTY | O_NONBLOCK;
    bool read_only = false;
    int fd = OpenRetrying(path.c_str(), O_RDWR | flags);
    if (fd < 0 && WriteRefused(errno)) {
      fd = OpenRetrying(path.c_str(), O_RDONLY | flags);
      read_only = fd >= 0;
    }
    if (fd < 0) {
      *status = StatusOf(errno);
      return nullptr;
    }
    int rc;
    do {
      rc = flock(fd, LOCK_EX | LOCK_NB);
    } while (rc != 0 && errno == EINTR);
    if (rc != 0) {
      *status = StatusOf(errno);
      close(fd);
      return nullptr;
    }
    *status = Status();
    return std::make_unique<PosixExclusiveFile>(fd, read_only);
  }

  std::optional<std::string> FindFile(std::string_view file_name) override {
    if (file_name.empty() || file_name.find('/') != std::string_view::npos ||
        file_name.find('\0') != std::string_view::npos) {
      return std::nullopt;
    }
    std::string exact(file_name);
    struct stat st;
    if (lstat(exact.c_str(), &st) == 0) return exact;
    std::unique_ptr<DIR, DirCloser> dir(opendir("."));
    if (!dir) return std::nullopt;
    std::optional<std::string> best;
    while (const dirent* entry = readdir(dir.get())) {
      std::string_view name(entry->d_name);
      if (!EqualIgnoringAsciiCase(name, file_name)) continue;
      if (!best || name < *best) best = std::string(name);
    }
    return best;
  }

  std::unique_ptr<PendingFile> CreatePending(const std::string& final_path,
                                             Status* status) override {
    const std::string dir = DirectoryOf(final_path);
    // Read-write: ReadBack reads and maps the same file.
    int fd = OpenRetrying(dir.c_str(), O_TMPFILE | O_RDWR | O_CLOEXEC, 0666);
    if (fd >= 0) {
      *status = Status();
      return std::make_unique<PosixPendingFile>(fd, final_path, std::string());
    }
    if (!NoUnnamedFiles(errno)) {
      *status = StatusOf(errno);
      return nullptr;
    }
    std::string name =
        dir + "/" + HiddenPrefixOf(final_path) + std::string(kHiddenSuffixLength, 'X');
    fd = MakeHidden(&name);
    if (fd < 0) {
      *status = StatusOf(errno);
      return nullptr;
    }
    // mkstemp makes the file private; give it the mode a plain create would.
    const mode_t mask = umask(0);
    umask(mask);
    fchmod(fd, 0666 & ~mask);
    *status = Status();
    return std::make_unique<PosixPendingFile>(fd, final_path, name);
  }

  void RemoveLeftovers(const std::string& final_path) override {
    const std::string dir_name = DirectoryOf(final_path);
    std::unique_ptr<DIR, DirCloser> dir(opendir(dir_name.c_str()));
    if (!dir) return;
    while (const dirent* entry = readdir(dir.get())) {
      std::string_view name(entry->d_name);
      if (!IsHiddenNameOf(name, final_path)) continue;
      const std::string path = dir_name + "/" + std::string(name);
      struct stat st;
      if (lstat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) continue;
      unlink(path.c_str());
    }
  }

  Status RemoveFile(const std::string& path) override {
    if (unlink(path.c_str()) != 0) return errno == ENOENT ? Status() : StatusOf(errno);
    return StatusOf(SyncDirectory(DirectoryOf(path)));
  }

  std::unique_ptr<ScratchFile> CreateScratch(const std::string& dir, Status* status) override {
    int fd = OpenRetrying(dir.c_str(), O_TMPFILE | O_RDWR | O_EXCL | O_CLOEXEC, 0600);
    if (fd < 0 && NoUnnamedFiles(errno)) {
      std::string name = dir + "/.tabrin-sort-XXXXXX";
      fd = MakeHidden(&name);
      if (fd >= 0) unlink(name.c_str());
    }
    if (fd < 0) {
      *status = StatusOf(errno);
      return nullptr;
    }
    *status = Status();
    return std::make_unique<PosixScratchFile>(fd);
  }

  unsigned Processors() override {
#ifdef CPU_COUNT
    cpu_set_t set;
    CPU_ZERO(&set);
    if (sched_getaffinity(0, sizeof set, &set) == 0 && CPU_COUNT(&set) > 0) {
      return static_cast<unsigned>(CPU_COUNT(&set));
    }
#endif
    const long online = sysconf(_SC_NPROCESSORS_ONLN);
    return online > 0 ? static_cast<unsigned>(online) : 1;
  }

  uint64_t FreePhysicalMemoryKb() override {
#ifdef _SC_AVPHYS_PAGES
    const long pages = sysconf(_SC_AVPHYS_PAGES);
    const long page_size = sysconf(_SC_PAGESIZE);
    if (pages > 0 && page_size > 0) {
      return static_cast<uint64_t>(pages) * static_cast<uint64_t>(page_size) / 1024;
    }
#endif
    return FreeFromMeminfo();
  }

  bool WriteNewFile(const std::string& path, std::string_view bytes) override {
    const int fd = OpenRetrying(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
    if (fd < 0) return false;
    const bool ok = WriteAllFd(fd, bytes.data(), bytes.size()) == 0;
    return close(fd) == 0 && ok;
  }

  bool AppendToFile(const std::string& path, std::string_view bytes) override {
    const int fd = OpenRetrying(path.c_str(), O_WRONLY | O_APPEND | O_CLOEXEC);
    if (fd < 0) return false;
    const bool ok = WriteAllFd(fd, bytes.data(), bytes.size()) == 0;
    return close(fd) == 0 && ok;
  }
};

}  // namespace

Env& Env::Default() {
  static PosixEnv env;
  return env;
}

}  // namespace tabrin::data
