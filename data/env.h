// The operating-system seam under the table engine and the logs, in the
// manner of leveldb's Env: every call the engine (data/) and the program's
// log files make into the system goes through this one small interface.
// env_posix.cc and env_win32.cc implement it; the build compiles the one for
// its platform, and nothing above this file names a system call.
//
// What the engine needs, and nothing more:
//   - a file held for exclusive use for the whole run (the table, its memo
//     file, the name index): read at an offset, its size, and a read-only
//     mapping of it with access advice, and hints of the reads to come
//     (and of whether they would wait for the disk);
//   - a new file that appears under its final name only when complete, and
//     then survives a power cut (the index being built, a table being
//     imported), and a scratch file that vanishes by itself (the sort's
//     runs); removing a file;
//   - finding a file in the current directory whatever the letter case;
//   - the free physical memory (for the error log), and writing the logs.
//
// Interrupted and partial reads and writes are continued inside the seam;
// a short result means the end of the file or a real failure.
#ifndef TABRIN_DATA_ENV_H_
#define TABRIN_DATA_ENV_H_

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "data/status.h"

namespace tabrin::data {

// How a mapping is about to be read, for the system's read-ahead.
enum class Advice {
  kNormal,
  kRandom,      // single records here and there: read no more than is touched
  kSequential,  // front to back once: read well ahead
};

// A read-only view of a whole file, as large as the file was when mapped.
//
// Another program may shrink the file while it is mapped (the exclusive
// lock is advisory on POSIX). On POSIX a read of the vanished part would
// stop the program with SIGBUS; here it reads zeros instead, and faulted()
// turns true for good. A caller that reads the mapping checks faulted()
// after its reads and then takes what it read as lost. (On Windows the file
// cannot shrink while it is open for exclusive use.)
class FileMapping {
 public:
  virtual ~FileMapping() = default;
  FileMapping(const FileMapping&) = delete;
  FileMapping& operator=(const FileMapping&) = delete;

  const char* data() const { return data_; }
  uint64_t size() const { return size_; }

  // Advice for the whole mapping until the next call.
  virtual void Advise(Advice advice) = 0;
  // Enters the pages of the `size` bytes at `offset` into the mapping now,
  // in bulk (reading from the disk those not in memory), so that a pass
  // over them does not stop at each page for the system to enter it. Only a
  // hint: a range that leaves the mapping is cut to it, nothing is
  // reported, and a page that cannot be entered (its bytes gone from the
  // file) is left to a read of it, as if it had not been asked for. Does
  // nothing unless the system's side says how.
  virtual void Populate(uint64_t offset, uint64_t size) {
    static_cast<void>(offset);
    static_cast<void>(size);
  }
  // Whether a read of bytes gone from the file is answered (zeros, and
  // faulted() true) rather than ending the program. Where it is not, a
  // caller that may read the file instead should.
  virtual bool guarded() const = 0;
  // Whether the page holding the byte at `offset`, once read, was entered
  // into the mapping with the whole large page of the system's cache that
  // holds it, a MiB or more (the system keeps a file written in large
  // runs, or read from the disk, in such pages): reads near it then enter
  // no page of their own, and records read here and there through the
  // mapping cost less than reads of the file, even the first time. Reads
  // nothing of the mapping itself. False where the system cannot tell, and
  // for an offset outside the mapping.
  virtual bool InLargePage(uint64_t offset) const {
    static_cast<void>(offset);
    return false;
  }
  // Whether any read of the mapping, by any thread, has found its bytes
  // gone since the mapping was made. Sees every read made before the call.
  virtual bool faulted() const = 0;
  // Whether the `size` bytes at `offset` are in memory now, so that reading
  // them would not wait for the disk (true may be out of date at once).
  // False for an empty range or one that leaves the mapping, and where the
  // system cannot tell.
  virtual bool Resident(uint64_t offset, uint64_t size) const = 0;

 protected:
  FileMapping() = default;
  const char* data_ = nullptr;
  uint64_t size_ = 0;
};

// A file opened for exclusive use: no other program can open it (Windows:
// sharing mode 0) or lock it (POSIX: an exclusive flock) while it is held.
// Nothing here writes to it.
class ExclusiveFile {
 public:
  virtual ~ExclusiveFile() = default;
  ExclusiveFile(const ExclusiveFile&) = delete;
  ExclusiveFile& operator=(const ExclusiveFile&) = delete;

  // Reads up to `size` bytes at `offset` into `out`; the count read, less
  // than `size` only at the end of the file or on a failure.
  virtual size_t ReadAt(uint64_t offset, void* out, size_t size) = 0;
  bool ReadExactly(uint64_t offset, void* out, size_t size) {
    return ReadAt(offset, out, size) == size;
  }
  // The file's size now; nothing when it is not a regular file or its size
  // cannot be learned.
  virtual std::optional<uint64_t> Size() = 0;
  // Whether reads from several threads at once run side by side, each
  // waiting for the disk on its own, rather than one after another (so
  // that reading ahead on threads gains). True unless the system's side
  // says otherwise.
  virtual bool reads_side_by_side() const { return true; }
  // Advice for the reads through ReadAt until the next call.
  virtual void Advise(Advice advice) = 0;
  // Tells the system that the `size` bytes at `offset` are about to be read,
  // so that it may start reading them now, beside other such reads, and
  // return at once. Only a hint: any range, past the end or empty, is
  // harmless, and nothing is reported.
  virtual void WillNeed(uint64_t offset, uint64_t size) = 0;
  // Maps the whole file read-only; null when it is empty or cannot be
  // mapped.
  virtual std::unique_ptr<FileMapping> Map() = 0;
  // A second handle on the same file, opened for reading, for a thread that
  // reads at offsets beside others: threads that share one handle wait on
  // each other in the system. It holds no lock of its own, and the file
  // stays held by this one; it reads as this one does. Null where the
  // system gives none (the caller then reads through this handle).
  virtual std::unique_ptr<ExclusiveFile> OpenReader() { return nullptr; }
  // True when the file was opened without write access because write
  // access was refused.
  virtual bool read_only() const = 0;

 protected:
  ExclusiveFile() = default;
};

// A file being written that appears under its final name only when
// complete. Destroyed without Commit, it leaves nothing behind. Until then
// it has no name at all, or a hidden one (file_names.h) that no reader of
// the final name finds.
class PendingFile {
 public:
  virtual ~PendingFile() = default;
  PendingFile(const PendingFile&) = delete;
  PendingFile& operator=(const PendingFile&) = delete;

  // The name Commit gives it.
  virtual const std::string& final_path() const = 0;
  // Appends `size` bytes. The first failure is returned again by every
  // call after it (Append, WriteAt, Flush, Commit): a file that failed once
  // is never written further.
  virtual Status Append(const void* data, size_t size) = 0;
  // Overwrites `size` bytes at `offset`, all of them already appended
  // (a header patched once the rest is written). Fails as Append, and
  // (kIoError) for a range that reaches past what was appended.
  virtual Status WriteAt(uint64_t offset, const void* data, size_t size) = 0;
  // A read view of the same file as written so far, for reading it back
  // before it has a name (a table opened to build its index). Nothing is
  // locked: nobody else can find the file. Null when the system refuses
  // one; the file itself is unharmed. Every view must be gone before
  // Commit, which refuses (kInUse) while one lives: Windows cannot name a
  // file that another handle holds open.
  virtual std::unique_ptr<ExclusiveFile> ReadBack() = 0;
  // Puts the bytes written so far on disk (fdatasync, FlushFileBuffers).
  // Fails as Append: a failed flush is a write error (kNoSpace or kQuota
  // where the system said so, otherwise kIoError). A caller that must know
  // its files safe before it changes anything else (the importer, before
  // it removes the old index) flushes them first; Commit alone is enough
  // otherwise.
  virtual Status Flush() = 0;
  // Flushes the file (nothing to do when nothing was written since the last
  // Flush), gives it its final name, replacing any file of that name, and
  // puts the name on disk too (the directory flushed), so that a power cut
  // after Commit leaves the whole file under its name. A failure (a failed
  // flush as for Flush) leaves nothing behind: neither the file nor, where
  // the name was given before a flush of the directory failed, the name.
  // Call once.
  virtual Status Commit() = 0;

 protected:
  PendingFile() = default;
};

// A read-write file with no name that the system removes when it is closed
// or the program dies.
class ScratchFile {
 public:
  virtual ~ScratchFile() = default;
  ScratchFile(const ScratchFile&) = delete;
  ScratchFile& operator=(const ScratchFile&) = delete;

  // Appends at the end. A failure says the system's reason; the file is
  // not to be used after one.
  virtual Status Append(const void* data, size_t size) = 0;
  // As ExclusiveFile::ReadAt.
  virtual size_t ReadAt(uint64_t offset, void* out, size_t size) = 0;

 protected:
  ScratchFile() = default;
};

class Env {
 public:
  // The system's implementation; lives for the whole program.
  static Env& Default();
  virtual ~Env() = default;

  // Opens `path` (in the current directory or any other) for exclusive
  // use: read-write, or read-only where write
  // access is refused (file permissions, a read-only file system). Null with
  // *status set when it cannot: kNotFound, kInUse (another holder, or no
  // access at all), otherwise kIoError.
  virtual std::unique_ptr<ExclusiveFile> OpenExclusive(const std::string& path, Status* status) = 0;

  // The name under which `file_name` exists in the current directory with
  // the letter case ignored, or nothing. POSIX: only a-z and A-Z are folded,
  // an exact match first, otherwise the least matching name in byte order;
  // Windows: as its file systems fold names. A name holding a path
  // separator is never found.
  virtual std::optional<std::string> FindFile(std::string_view file_name) = 0;

  // Starts the file that Commit will name `final_path` (in its directory).
  // Null with *status set when it cannot be created.
  virtual std::unique_ptr<PendingFile> CreatePending(const std::string& final_path,
                                                     Status* status) = 0;
  // Removes the files that earlier pending files for `final_path` left
  // behind when their program was killed (where the file system made them
  // take a hidden name), and nothing else. Only the one program that may
  // write `final_path` calls it: the one holding the table for exclusive
  // use; and before it starts pending files of its own for that name,
  // which it would remove too.
  virtual void RemoveLeftovers(const std::string& final_path) = 0;

  // Removes the file `path` and puts the removal on disk (the directory
  // flushed). Ok when it is gone or was never there; kInUse when another
  // program holds it open (Windows) or the folder refuses.
  virtual Status RemoveFile(const std::string& path) = 0;

  // A scratch file in directory `dir`. Null with *status set when none can
  // be made.
  virtual std::unique_ptr<ScratchFile> CreateScratch(const std::string& dir, Status* status) = 0;

  // The free physical memory in kilobytes; 0 when it cannot be learned.
  virtual uint64_t FreePhysicalMemoryKb() = 0;

  // How many processors this process may run on (those its affinity
  // allows, which taskset or a container may limit), at least 1. Windows:
  // as they were when the Env was made (asking costs much there).
  virtual unsigned Processors() = 0;

  // Creates `path`, or empties it when it exists, and writes `bytes` to it.
  // False when it cannot be created or written whole.
  virtual bool WriteNewFile(const std::string& path, std::string_view bytes) = 0;
  // Appends `bytes` to the existing file `path`; never creates it. False when
  // it does not exist or cannot be written whole.
  virtual bool AppendToFile(const std::string& path, std::string_view bytes) = 0;

 protected:
  Env() = default;
};

}  // namespace tabrin::data

#endif  // TABRIN_DATA_ENV_H_
