#include "data/dbf_table.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>

#include "data/engine_reports.h"
#include "data/file_names.h"

namespace tabrin::data {
namespace {

// Reads exactly `size` bytes at `offset`; false on a short read or error.
bool ReadExactly(int fd, uint64_t offset, size_t size, std::string* out) {
  out->assign(size, '\0');
  size_t done = 0;
  while (done < size) {
    ssize_t n = pread(fd, out->data() + done, size - done, static_cast<off_t>(offset + done));
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    done += static_cast<size_t>(n);
  }
  return true;
}

void CloseFd(int* fd) {
  if (*fd >= 0) close(*fd);
  *fd = -1;
}

// Opens `name` (letter case ignored) exclusively, or sets *os_code.
int OpenNamed(const std::string& name, int* os_code) {
  std::optional<std::string> found = FindFileIgnoringCase(name);
  if (!found) {
    *os_code = 2;
    return -1;
  }
  return OpenExclusive(*found, os_code);
}

}  // namespace

int OpenFailureCode(int err) {
  switch (err) {
    case ENOENT:
    case ENOTDIR:
      return 2;
    case EACCES:
    case EPERM:
    case EROFS:
    case EWOULDBLOCK:
    case ETXTBSY:
      return 32;
    default:
      return err;
  }
}

int OpenExclusive(const std::string& path, int* os_code) {
  int fd;
  do {
    fd = open(path.c_str(), O_RDWR | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
  } while (fd < 0 && errno == EINTR);
  if (fd < 0) {
    *os_code = OpenFailureCode(errno);
    return -1;
  }
  int rc;
  do {
    rc = flock(fd, LOCK_EX | LOCK_NB);
  } while (rc != 0 && errno == EINTR);
  if (rc != 0) {
    *os_code = OpenFailureCode(errno);
    close(fd);
    return -1;
  }
  return fd;
}

std::unique_ptr<DbfTable> DbfTable::Open(std::string_view base_name, FailureHandler& failures,
                                         std::string_view routine) {
  const std::string table_name = std::string(base_name) + ".dbf";
  std::unique_ptr<DbfTable> t(new DbfTable);

  int os_code = 0;
  if (!RetryWhileAsked(
          failures, [&] { return (t->fd_ = OpenNamed(table_name, &os_code)) >= 0; },
          [&] { return TableOpenError(routine, table_name, os_code); })) {
    return nullptr;
  }

  std::string bytes;
  auto read_header = [&] {
    struct stat st;
    if (fstat(t->fd_, &st) != 0 || !S_ISREG(st.st_mode)) return false;
    return ReadExactly(t->fd_, 0, kDbfHeaderSize, &bytes) && ParseDbfFileHeader(bytes, &t->header_);
  };
  if (!RetryWhileAsked(failures, read_header,
                       [&] { return TableCorruption(routine, table_name); })) {
    return nullptr;
  }

  if (t->header_.has_memo()) {
    const std::string memo_name = std::string(base_name) + ".dbt";
    int memo_code = 0;
    if (!RetryWhileAsked(
            failures, [&] { return (t->memo_fd_ = OpenNamed(memo_name, &memo_code)) >= 0; },
            [&] { return TableOpenError(routine, memo_name, 0); })) {
      return nullptr;
    }
  }

  const size_t descriptor_bytes = t->header_.descriptor_count() * kDbfDescriptorSize;
  if (!RetryWhileAsked(
          failures, [&] { return ReadExactly(t->fd_, kDbfHeaderSize, descriptor_bytes, &bytes); },
          [&] { return TableCorruption(routine, table_name); })) {
    return nullptr;
  }

  if (ParseDbfFields(bytes, &t->header_) != FieldsStatus::kOk) {
    // Retry is offered but cannot help: the descriptor would read the same.
    FailureReport r = TableCorruption(routine, table_name);
    failures.Raise(r);
    return nullptr;
  }

  if (!t->MapRecords()) return nullptr;
  return t;
}

bool DbfTable::MapRecords() {
  struct stat st;
  if (fstat(fd_, &st) != 0) return false;
  file_size_ = static_cast<uint64_t>(st.st_size);
  if (file_size_ > 0) {
    void* p = mmap(nullptr, file_size_, PROT_READ, MAP_SHARED, fd_, 0);
    if (p == MAP_FAILED) {
      file_size_ = 0;  // every record then reads as lying beyond the file
    } else {
      map_ = static_cast<const char*>(p);
    }
  }
  const uint64_t needed =
      header_.header_length + uint64_t{header_.record_count} * header_.record_length;
  complete_ = needed <= file_size_;
  return true;
}

DbfTable::~DbfTable() {
  if (map_ != nullptr) munmap(const_cast<char*>(map_), file_size_);
  CloseFd(&memo_fd_);
  CloseFd(&fd_);
}

namespace {

// Bytes passed between two releases of a sequential pass.
constexpr uint64_t kReleaseStep = uint64_t{8} << 20;
// A table up to this size stays resident: a pass over it costs no more than
// that, and the next pass (another search) finds its pages mapped already.
constexpr uint64_t kKeepResident = uint64_t{128} << 20;

uint64_t PageFloor(uint64_t bytes) {
  static const uint64_t page = static_cast<uint64_t>(sysconf(_SC_PAGESIZE));
  return bytes / page * page;
}

}  // namespace

SequentialPass::SequentialPass(const DbfTable& table) : table_(table) {
  if (table_.map_ == nullptr || table_.file_size_ <= kKeepResident) {
    active_ = false;
    next_release_ = UINT32_MAX;
    return;
  }
  madvise(const_cast<char*>(table_.map_), table_.file_size_, MADV_SEQUENTIAL);
  const uint64_t length = std::max<uint64_t>(1, table_.record_length());
  records_per_step_ =
      static_cast<uint32_t>(std::clamp<uint64_t>(kReleaseStep / length, 1, UINT32_MAX / 2));
  next_release_ = records_per_step_;
}

SequentialPass::~SequentialPass() {
  if (!active_) return;
  if (reading_ != 0) {
    const DbfHeader& h = table_.header_;
    DropBefore(h.header_length + uint64_t{reading_} * h.record_length);
  }
  madvise(const_cast<char*>(table_.map_), table_.file_size_, MADV_NORMAL);
}

void SequentialPass::Release(uint32_t r) {
  const DbfHeader& h = table_.header_;
  DropBefore(h.header_length + uint64_t{r - 1} * h.record_length);
  next_release_ = r > UINT32_MAX - records_per_step_ ? UINT32_MAX : r + records_per_step_;
}

// Drops the whole pages of the mapping that end at or before `byte`.
void SequentialPass::DropBefore(uint64_t byte) {
  const uint64_t end = PageFloor(std::min(byte, table_.file_size_));
  if (end <= released_) return;
  madvise(const_cast<char*>(table_.map_) + released_, end - released_, MADV_DONTNEED);
  released_ = end;
}

const char* DbfTable::Record(uint32_t r) const {
  if (r == 0 || r > header_.record_count || map_ == nullptr) return nullptr;
  const uint64_t start = header_.header_length + uint64_t{r - 1} * header_.record_length;
  if (start > file_size_ || header_.record_length > file_size_ - start) return nullptr;
  return map_ + start;
}

}  // namespace tabrin::data
