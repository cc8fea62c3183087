// The operating-system seam on Windows.
//
// Exclusive use is the file system's own: a file opened with sharing mode 0
// cannot be opened again by anyone until it is closed, and the refusal is
// ERROR_SHARING_VIOLATION (32), the code the open-error alert shows. The
// open asks for read and write access, and for read access alone where
// write access is refused (a read-only file or medium). As nobody else can
// open the file, nobody can shrink it under a mapping either; under Wine a
// Unix process can, and mappings are guarded against that (below).
//
// A pending file is written under a hidden name in the final directory with
// its deletion already pending (FileDispositionInfo), so that the system
// removes it with its last handle, even when the program is ended by
// TerminateProcess. Commit flushes it, takes the pending deletion back,
// closes it and moves it over its final name (MoveFileEx with
// MOVEFILE_REPLACE_EXISTING, and MOVEFILE_WRITE_THROUGH so that the move is
// on disk when it returns). Its read views are duplicates of its handle,
// with read access only. Scratch files are opened with
// FILE_FLAG_DELETE_ON_CLOSE.
//
// File names: the file systems of Windows ignore letter case themselves, so
// a name is found by asking for it.
#ifndef _WIN32_WINNT
#define _WIN32_WINNT 0x0601
#endif
#include <windows.h>

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <cstdio>
#include <memory>

#include "data/env.h"
#include "data/file_names.h"

namespace tabrin::data {
namespace {

// ERROR_DISK_QUOTA_EXCEEDED, which not every SDK's headers name.
constexpr DWORD kDiskQuotaExceeded = 1295;

// The status of a failed call, GetLastError kept.
Status StatusOf(DWORD err) {
  const int code = static_cast<int>(err);
  switch (err) {
    case ERROR_SUCCESS:
      return Status();
    case ERROR_FILE_NOT_FOUND:
    case ERROR_PATH_NOT_FOUND:
      return Status(Status::Code::kNotFound, code);
    case ERROR_ACCESS_DENIED:
    case ERROR_SHARING_VIOLATION:
    case ERROR_LOCK_VIOLATION:
    case ERROR_WRITE_PROTECT:
      return Status(Status::Code::kInUse, code);
    case ERROR_DISK_FULL:
    case ERROR_HANDLE_DISK_FULL:
      return Status(Status::Code::kNoSpace, code);
    case kDiskQuotaExceeded:
      return Status(Status::Code::kQuota, code);
    default:
      return Status(Status::Code::kIoError, code);
  }
}

bool WriteRefused(DWORD err) { return err == ERROR_ACCESS_DENIED || err == ERROR_WRITE_PROTECT; }

// The largest single ReadFile or WriteFile.
constexpr size_t kMaxTransfer = size_t{1} << 30;

OVERLAPPED At(uint64_t offset) {
  OVERLAPPED o{};
  o.Offset = static_cast<DWORD>(offset & 0xFFFFFFFFu);
  o.OffsetHigh = static_cast<DWORD>(offset >> 32);
  return o;
}

size_t ReadAtHandle(HANDLE h, uint64_t offset, void* out, size_t size) {
  size_t done = 0;
  while (done < size) {
    const DWORD want = static_cast<DWORD>(std::min(size - done, kMaxTransfer));
    OVERLAPPED o = At(offset + done);
    DWORD got = 0;
    if (!ReadFile(h, static_cast<char*>(out) + done, want, &got, &o) || got == 0) break;
    done += got;
  }
  return done;
}

// As ReadAtHandle, through the handle's file position, moved to `offset`
// first. Under Wine a ReadFile given its offset (an OVERLAPPED) costs a
// round trip to Wine's server, 40-60 us, for the completion it may have to
// post; one at the file position is a read inside the process, 1-2 us.
// REQUIRES: nothing else moves or uses the position meanwhile.
size_t ReadAtPosition(HANDLE h, uint64_t offset, void* out, size_t size) {
  LARGE_INTEGER to;
  to.QuadPart = static_cast<LONGLONG>(offset);
  if (offset > static_cast<uint64_t>(INT64_MAX) || !SetFilePointerEx(h, to, nullptr, FILE_BEGIN)) {
    return 0;
  }
  size_t done = 0;
  while (done < size) {
    const DWORD want = static_cast<DWORD>(std::min(size - done, kMaxTransfer));
    DWORD got = 0;
    if (!ReadFile(h, static_cast<char*>(out) + done, want, &got, nullptr) || got == 0) break;
    done += got;
  }
  return done;
}

// Writes all of `data` at `offset`; ERROR_SUCCESS or the failure's code.
DWORD WriteAtHandle(HANDLE h, uint64_t offset, const void* data, size_t size) {
  const char* p = static_cast<const char*>(data);
  while (size > 0) {
    const DWORD want = static_cast<DWORD>(std::min(size, kMaxTransfer));
    OVERLAPPED o = At(offset);
    DWORD put = 0;
    if (!WriteFile(h, p, want, &put, &o)) return GetLastError();
    if (put == 0) return ERROR_DISK_FULL;
    p += put;
    offset += put;
    size -= put;
  }
  return ERROR_SUCCESS;
}

// As WriteAtHandle, through the handle's file position, moved to `offset`
// first: for the reason ReadAtPosition gives.
// REQUIRES: nothing else moves or uses the position meanwhile.
DWORD WriteAtPosition(HANDLE h, uint64_t offset, const void* data, size_t size) {
  LARGE_INTEGER to;
  to.QuadPart = static_cast<LONGLONG>(offset);
  if (offset > static_cast<uint64_t>(INT64_MAX) || !SetFilePointerEx(h, to, nullptr, FILE_BEGIN)) {
    return GetLastError();
  }
  const char* p = static_cast<const char*>(data);
  while (size > 0) {
    const DWORD want = static_cast<DWORD>(std::min(size, kMaxTransfer));
    DWORD put = 0;
    if (!WriteFile(h, p, want, &put, nullptr)) return GetLastError();
    if (put == 0) return ERROR_DISK_FULL;
    p += put;
    size -= put;
  }
  return ERROR_SUCCESS;
}

// The letters and digits of a hidden name (file_names.h), different at
// each call.
std::string UniqueSuffix() {
  static unsigned long long counter = 0;
  unsigned long long v = GetTickCount64() ^
                         (static_cast<unsigned long long>(GetCurrentProcessId()) << 20) ^
                         (++counter * 0x9E3779B97F4A7C15ull);
  static constexpr char kChars[] = "abcdefghijklmnopqrstuvwxyz0123456789";
  std::string s;
  for (size_t i = 0; i < kHiddenSuffixLength; ++i) {
    s += kChars[v % 36];
    v /= 36;
  }
  return s;
}

// Creates a new file under `prefix` + a unique suffix, trying a few names.
HANDLE CreateUnique(const std::string& prefix, DWORD access, DWORD flags, std::string* name,
                    DWORD* error) {
  for (int attempt = 0; attempt < 32; ++attempt) {
    *name = prefix + UniqueSuffix();
    HANDLE h = CreateFileA(name->c_str(), access, 0, nullptr, CREATE_NEW, flags, nullptr);
    if (h != INVALID_HANDLE_VALUE) return h;
    *error = GetLastError();
    if (*error != ERROR_FILE_EXISTS && *error != ERROR_ALREADY_EXISTS) break;
  }
  return INVALID_HANDLE_VALUE;
}

bool SetDeletePending(HANDLE h, bool pending) {
  FILE_DISPOSITION_INFO info{};
  info.DeleteFile = pending ? TRUE : FALSE;
  return SetFileInformationByHandle(h, FileDispositionInfo, &info, sizeof info) != 0;
}

// ---- Mappings that survive the loss of their file ----------------------------
//
// Windows itself lets nobody shrink a file held with sharing mode 0, but
// under Wine a Unix process can, and a read of the vanished pages then
// raises an in-page error (or an access violation). Every view is listed in
// a small table that a vectored exception handler reads: a fault inside a
// listed view is answered by putting zero pages in its place, all of it at
// once, and marking it faulted; the faulting read then completes with
// zeros. Other exceptions go on to the program's other handlers.

struct ViewSlot {
  std::atomic<uintptr_t> begin{0};  // 0: free
  std::atomic<uintptr_t> end{0};
  std::atomic<bool> faulted{false};
  std::atomic<bool> replaced{false};  // the zero pages are in place
};

// The program maps one table at a time; a few more slots cover tests that
// hold several. A view made when every slot is taken is simply not guarded.
constexpr int kViewSlots = 16;
ViewSlot g_views[kViewSlots];

LONG CALLBACK OnViewFault(EXCEPTION_POINTERS* info) {
  const EXCEPTION_RECORD* record = info->ExceptionRecord;
  if ((record->ExceptionCode != EXCEPTION_IN_PAGE_ERROR &&
       record->ExceptionCode != EXCEPTION_ACCESS_VIOLATION) ||
      record->NumberParameters < 2) {
    return EXCEPTION_CONTINUE_SEARCH;
  }
  const uintptr_t at = static_cast<uintptr_t>(record->ExceptionInformation[1]);
  for (ViewSlot& slot : g_views) {
    const uintptr_t begin = slot.begin.load();
    const uintptr_t end = slot.end.load();
    if (begin == 0 || at < begin || at >= end) continue;
    if (!slot.faulted.exchange(true)) {
      // The first thread to fault puts the zero pages in; the others read
      // again until they are there.
      void* base = reinterpret_cast<void*>(begin);
      UnmapViewOfFile(base);
      if (VirtualAlloc(base, end - begin, MEM_RESERVE | MEM_COMMIT, PAGE_READONLY) == nullptr) {
        return EXCEPTION_CONTINUE_SEARCH;
      }
      slot.replaced.store(true);
    }
    return EXCEPTION_CONTINUE_EXECUTION;
  }
  return EXCEPTION_CONTINUE_SEARCH;
}

void InstallViewFaultHandler() {
  static const bool installed = AddVectoredExceptionHandler(1, OnViewFault) != nullptr;
  static_cast<void>(installed);
}

class Win32Mapping final : public FileMapping {
 public:
  Win32Mapping(HANDLE mapping, const void* view, uint64_t size) : mapping_(mapping) {
    data_ = static_cast<const char*>(view);
    size_ = size;
    InstallViewFaultHandler();
    const uintptr_t begin = reinterpret_cast<uintptr_t>(view);
    for (ViewSlot& v : g_views) {
      uintptr_t expected = 0;
      if (!v.begin.compare_exchange_strong(expected, begin)) continue;
      v.faulted.store(false);
      v.replaced.store(false);
      v.end.store(begin + size);
      slot_ = &v;
      break;
    }
  }
  ~Win32Mapping() override {
    const bool replaced = slot_ != nullptr && slot_->replaced.load();
    if (slot_ != nullptr) {
      slot_->end.store(0);
      slot_->begin.store(0);
    }
    if (replaced) {
      VirtualFree(const_cast<char*>(data_), 0, MEM_RELEASE);
    } else {
      UnmapViewOfFile(data_);
    }
    CloseHandle(mapping_);
  }
  // The system's read-ahead serves both patterns well enough.
  void Advise(Advice) override {}
  // Populate does nothing here (the default): PrefetchVirtualMemory, tried
  // for it, made the first search over 10,000,000 players four to ten
  // times slower under Wine, where the build is tested and timed.
  bool guarded() const override { return slot_ != nullptr; }
  bool faulted() const override {
    return slot_ != nullptr && slot_->faulted.load(std::memory_order_relaxed);
  }
  // The system does not say which pages of a file it holds in memory.
  bool Resident(uint64_t, uint64_t) const override { return false; }

 private:
  HANDLE mapping_;
  ViewSlot* slot_ = nullptr;
};

// A file opened for exclusive use has its handle's file position to
// itself (no other handle shares it: sharing mode 0 lets none be opened),
// and its reads go through that position, one at a time, so that reads
// from several threads do not run side by side. A pending file's read
// view shares the position with the pending file's handle, whose writes
// move it: its reads name their offsets.
class Win32ExclusiveFile final : public ExclusiveFile {
 public:
  // `keep` is held as long as the file is: a pending file's token, which
  // tells it that a view of it lives. `own_position`: no other handle
  // shares h's file position.
  Win32ExclusiveFile(HANDLE h, bool read_only, bool own_position,
                     std::shared_ptr<const void> keep = nullptr)
      : h_(h), read_only_(read_only), own_position_(own_position), keep_(std::move(keep)) {}
  ~Win32ExclusiveFile() override { CloseHandle(h_); }

  size_t ReadAt(uint64_t offset, void* out, size_t size) override {
    if (!own_position_) return ReadAtHandle(h_, offset, out, size);
    // Any thread may read.
    AcquireSRWLockExclusive(&position_);
    const size_t got = ReadAtPosition(h_, offset, out, size);
    ReleaseSRWLockExclusive(&position_);
    return got;
  }
  bool reads_side_by_side() const override { return !own_position_; }

  std::optional<uint64_t> Size() override {
    if (GetFileType(h_) != FILE_TYPE_DISK) return std::nullopt;
    LARGE_INTEGER size;
    if (!GetFileSizeEx(h_, &size) || size.QuadPart < 0) return std::nullopt;
    return static_cast<uint64_t>(size.QuadPart);
  }

  // The system's read-ahead serves both patterns well enough.
  void Advise(Advice) override {}
  // A handle opened for plain (not overlapped) reads has no call that starts
  // a read without waiting for it: each read waits for itself.
  void WillNeed(uint64_t, uint64_t) override {}

  std::unique_ptr<FileMapping> Map() override {
    const std::optional<uint64_t> size = Size();
    if (!size || *size == 0 || *size > SIZE_MAX) return nullptr;
    HANDLE m = CreateFileMappingA(h_, nullptr, PAGE_READONLY, 0, 0, nullptr);
    if (m == nullptr) return nullptr;
    const void* view = MapViewOfFile(m, FILE_MAP_READ, 0, 0, 0);
    if (view == nullptr) {
      CloseHandle(m);
      return nullptr;
    }
    return std::make_unique<Win32Mapping>(m, view, *size);
  }

  bool read_only() const override { return read_only_; }

 private:
  HANDLE h_;
  bool read_only_;
  bool own_position_;
  SRWLOCK position_ = SRWLOCK_INIT;  // held for a seek and its read
  std::shared_ptr<const void> keep_;
};

class Win32PendingFile final : public PendingFile {
 public:
  Win32PendingFile(HANDLE h, std::string final_path, std::string hidden_path)
      : h_(h), final_path_(std::move(final_path)), hidden_path_(std::move(hidden_path)) {}
  ~Win32PendingFile() override {
    if (h_ != INVALID_HANDLE_VALUE) CloseHandle(h_);  // the pending deletion removes it
  }

  const std::string& final_path() const override { return final_path_; }

  Status Append(const void* data, size_t size) override {
    if (!status_.ok()) return status_;
    if (const DWORD err = Write(written_, data, size); err != ERROR_SUCCESS) {
      return status_ = StatusOf(err);
    }
    written_ += size;
    flushed_ = false;
    return status_;
  }

  Status WriteAt(uint64_t offset, const void* data, size_t size) override {
    if (!status_.ok()) return status_;
    if (offset > written_ || size > written_ - offset) {
      status_ = StatusOf(ERROR_INVALID_PARAMETER);
    } else if (const DWORD err = Write(offset, data, size); err != ERROR_SUCCESS) {
      status_ = StatusOf(err);
    }
    flushed_ = false;
    return status_;
  }

  std::unique_ptr<ExclusiveFile> ReadBack() override {
    HANDLE view = INVALID_HANDLE_VALUE;
    if (h_ == INVALID_HANDLE_VALUE || !DuplicateHandle(GetCurrentProcess(), h_, GetCurrentProcess(),
                                                       &view, GENERIC_READ, FALSE, 0)) {
      return nullptr;
    }
    return std::make_unique<Win32ExclusiveFile>(view, false, false, views_);
  }

  Status Flush() override {
    if (!status_.ok()) return status_;
    if (!flushed_ && !FlushFileBuffers(h_)) return Fail();
    flushed_ = true;
    return status_;
  }

  Status Commit() override {
    if (!status_.ok()) return status_;
    // A view's handle would keep the file open under its hidden name, and
    // the move would fail after the pending deletion is taken back.
    if (views_.use_count() > 1) return status_ = StatusOf(ERROR_SHARING_VIOLATION);
    if (Status flushed = Flush(); !flushed.ok()) return flushed;
    if (!SetDeletePending(h_, false)) return Fail();
    CloseHandle(h_);
    h_ = INVALID_HANDLE_VALUE;
    if (!MoveFileExA(hidden_path_.c_str(), final_path_.c_str(),
                     MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) {
      status_ = StatusOf(GetLastError());
      DeleteFileA(hidden_path_.c_str());
      return status_;
    }
    return status_;
  }

 private:
  // The system's reason for the call that just failed, kept for good.
  Status Fail() { return status_ = StatusOf(GetLastError()); }
  // Through the file position while the file is written alone (its calls
  // come one at a time: nothing in it is guarded); while a read view
  // lives, the view's reads share the position, and the writes name their
  // offsets.
  DWORD Write(uint64_t offset, const void* data, size_t size) {
    return views_.use_count() > 1 ? WriteAtHandle(h_, offset, data, size)
                                  : WriteAtPosition(h_, offset, data, size);
  }

  HANDLE h_;
  std::string final_path_;
  std::string hidden_path_;
  uint64_t written_ = 0;
  bool flushed_ = false;  // on disk, nothing written since
  // Shared with every read view: more than one owner means a view lives.
  std::shared_ptr<const void> views_ = std::make_shared<int>(0);
  Status status_;
};

class Win32ScratchFile final : public ScratchFile {
 public:
  explicit Win32ScratchFile(HANDLE h) : h_(h) {}
  ~Win32ScratchFile() override { CloseHandle(h_); }

  Status Append(const void* data, size_t size) override {
    if (const DWORD err = WriteAtHandle(h_, size_, data, size); err != ERROR_SUCCESS) {
      return StatusOf(err);
    }
    size_ += size;
    return Status();
  }
  size_t ReadAt(uint64_t offset, void* out, size_t size) override {
    return ReadAtHandle(h_, offset, out, size);
  }

 private:
  HANDLE h_;
  uint64_t size_ = 0;
};

bool WriteHandleFully(HANDLE h, std::string_view bytes, bool append) {
  const char* p = bytes.data();
  size_t size = bytes.size();
  while (size > 0) {
    const DWORD want = static_cast<DWORD>(std::min(size, kMaxTransfer));
    DWORD put = 0;
    OVERLAPPED end{};
    end.Offset = end.OffsetHigh = 0xFFFFFFFFu;  // at the end of the file
    if (!WriteFile(h, p, want, &put, append ? &end : nullptr) || put == 0) return false;
    p += put;
    size -= put;
  }
  return true;
}

// How many processors the process may run on, at least 1.
unsigned AllowedProcessors() {
  DWORD_PTR process = 0;
  DWORD_PTR system = 0;
  if (GetProcessAffinityMask(GetCurrentProcess(), &process, &system) && process != 0) {
    unsigned n = 0;
    for (; process != 0; process &= process - 1) ++n;
    return n;
  }
  SYSTEM_INFO info{};
  GetSystemInfo(&info);
  return info.dwNumberOfProcessors > 0 ? static_cast<unsigned>(info.dwNumberOfProcessors) : 1;
}

class Win32Env final : public Env {
 public:
  std::unique_ptr<ExclusiveFile> OpenExclusive(const std::string& path, Status* status) override {
    bool read_only = false;
    HANDLE h = CreateFileA(path.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING,
                           FILE_ATTRIBUTE_NORMAL, nullptr);
    if (h == INVALID_HANDLE_VALUE && WriteRefused(GetLastError())) {
      h = CreateFileA(path.c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL,
                      nullptr);
      read_only = h != INVALID_HANDLE_VALUE;
    }
    if (h == INVALID_HANDLE_VALUE) {
      *status = StatusOf(GetLastError());
      return nullptr;
    }
    *status = Status();
    return std::make_unique<Win32ExclusiveFile>(h, read_only, true);
  }

  std::optional<std::string> FindFile(std::string_view file_name) override {
    if (file_name.empty() || file_name.find_first_of("/\\:") != std::string_view::npos ||
        file_name.find('\0') != std::string_view::npos) {
      return std::nullopt;
    }
    std::string name(file_name);
    if (GetFileAttributesA(name.c_str()) == INVALID_FILE_ATTRIBUTES) return std::nullopt;
    return name;
  }

  std::unique_ptr<PendingFile> CreatePending(const std::string& final_path,
                                             Status* status) override {
    const std::string prefix = DirectoryOf(final_path) + "\\" + HiddenPrefixOf(final_path);
    std::string name;
    DWORD error = ERROR_SUCCESS;
    // Read access too: ReadBack's views duplicate this handle.
    HANDLE h = CreateUnique(prefix, GENERIC_READ | GENERIC_WRITE | DELETE, FILE_ATTRIBUTE_NORMAL,
                            &name, &error);
    if (h == INVALID_HANDLE_VALUE) {
      *status = StatusOf(error);
      return nullptr;
    }
    if (!SetDeletePending(h, true)) {
      *status = StatusOf(GetLastError());
      CloseHandle(h);
      DeleteFileA(name.c_str());
      return nullptr;
    }
    *status = Status();
    return std::make_unique<Win32PendingFile>(h, final_path, name);
  }

  void RemoveLeftovers(const std::string& final_path) override {
    const std::string dir = DirectoryOf(final_path) + "\\";
    WIN32_FIND_DATAA found;
    HANDLE search = FindFirstFileA((dir + HiddenPrefixOf(final_path) + "*").c_str(), &found);
    if (search == INVALID_HANDLE_VALUE) return;
    do {
      // Names that differ in letter case only are one file here.
      const std::string_view name(found.cFileName);
      if (!IsHiddenNameOf(name, final_path, /*fold_case=*/true)) continue;
      if (found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) continue;
      DeleteFileA((dir + std::string(name)).c_str());
    } while (FindNextFileA(search, &found));
    FindClose(search);
  }

  // A removal on the file systems of Windows is logged by the file system
  // itself; there is no call that flushes a directory.
  Status RemoveFile(const std::string& path) override {
    if (DeleteFileA(path.c_str())) return Status();
    const DWORD err = GetLastError();
    if (err == ERROR_FILE_NOT_FOUND || err == ERROR_PATH_NOT_FOUND) return Status();
    return StatusOf(err);
  }

  std::unique_ptr<ScratchFile> CreateScratch(const std::string& dir, Status* status) override {
    std::string name;
    DWORD error = ERROR_SUCCESS;
    HANDLE h = CreateUnique(dir + "\\.tabrin-sort-", GENERIC_READ | GENERIC_WRITE,
                            FILE_ATTRIBUTE_TEMPORARY | FILE_FLAG_DELETE_ON_CLOSE, &name, &error);
    if (h == INVALID_HANDLE_VALUE) {
      *status = StatusOf(error);
      return nullptr;
    }
    *status = Status();
    return std::make_unique<Win32ScratchFile>(h);
  }

  // Learned once: under Wine asking is a round trip to its server (some
  // 50 us), which each search would pay.
  unsigned Processors() override { return processors_; }

  uint64_t FreePhysicalMemoryKb() override {
    MEMORYSTATUSEX status{};
    status.dwLength = sizeof status;
    if (!GlobalMemoryStatusEx(&status)) return 0;
    return status.ullAvailPhys / 1024;
  }

  bool WriteNewFile(const std::string& path, std::string_view bytes) override {
    HANDLE h = CreateFileA(path.c_str(), GENERIC_WRITE, FILE_SHARE_READ, nullptr, CREATE_ALWAYS,
                           FILE_ATTRIBUTE_NORMAL, nullptr);
    if (h == INVALID_HANDLE_VALUE) return false;
    const bool ok = WriteHandleFully(h, bytes, false);
    return CloseHandle(h) && ok;
  }

  bool AppendToFile(const std::string& path, std::string_view bytes) override {
    HANDLE h = CreateFileA(path.c_str(), FILE_APPEND_DATA, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                           FILE_ATTRIBUTE_NORMAL, nullptr);
    if (h == INVALID_HANDLE_VALUE) return false;
    const bool ok = WriteHandleFully(h, bytes, true);
    return CloseHandle(h) && ok;
  }

 private:
  const unsigned processors_ = AllowedProcessors();
};

}  // namespace

Env& Env::Default() {
  static Win32Env env;
  return env;
}

}  // namespace tabrin::data
