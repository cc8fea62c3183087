// The import benchmark's floor: what any import of a list must at least do,
// with nothing parsed. Reads the whole list file and writes a dBase table of
// the size the import wrote (the header of the import's own table, then as
// many records of its record length, each filled with the list's next bytes
// as they come), in the runs the import writes (tools/dbf_writer.h,
// kFileRunBytes: the system's cache then holds the table in large pages, as
// it holds the import's), and puts the table on disk as the import puts its
// own (fdatasync) before it ends.
//
//   import_floor <list> <the import's table> <out.dbf>
//
// Prints "floor_seconds=S records=N record_length=L bytes_read=B", status 1 on
// any failure. POSIX only, as bench/import_bench.sh is (the Windows build has
// no import benchmark).
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "tools/dbf_writer.h"

namespace {

constexpr size_t kBlock = size_t{1} << 20;

bool ReadAll(int fd, unsigned char* out, size_t size) {
  while (size > 0) {
    const ssize_t n = read(fd, out, size);
    if (n <= 0) return false;
    out += n;
    size -= static_cast<size_t>(n);
  }
  return true;
}

bool WriteAll(int fd, const unsigned char* data, size_t size) {
  while (size > 0) {
    const ssize_t n = write(fd, data, size);
    if (n <= 0) return false;
    data += n;
    size -= static_cast<size_t>(n);
  }
  return true;
}

// Bytes written in whole runs of kFileRunBytes, each at a multiple of it
// from the file's start, as the import's writer does; the rest on Finish.
class Runs {
 public:
  explicit Runs(int fd) : fd_(fd) {}
  bool Put(const unsigned char* data, size_t size) {
    pending_.insert(pending_.end(), data, data + size);
    const size_t whole = pending_.size() / kRun * kRun;
    if (whole == 0) return true;
    const bool ok = WriteAll(fd_, pending_.data(), whole);
    pending_.erase(pending_.begin(), pending_.begin() + static_cast<std::ptrdiff_t>(whole));
    return ok;
  }
  bool Finish() { return WriteAll(fd_, pending_.data(), pending_.size()); }

 private:
  static constexpr size_t kRun = tabrin::tools::DbfSink::kFileRunBytes;
  int fd_;
  std::vector<unsigned char> pending_;
};

int Fail(const std::string& what) {
  std::fprintf(stderr, "import_floor: %s: %s\n", what.c_str(), std::strerror(errno));
  return 1;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 4) {
    std::fprintf(stderr, "usage: import_floor <list> <the import's table> <out.dbf>\n");
    return 2;
  }
  // The shape of the table to write, from the import's own table: its
  // header as it is, its record count and length.
  const int model = open(argv[2], O_RDONLY | O_CLOEXEC);
  unsigned char head[32];
  if (model < 0 || !ReadAll(model, head, sizeof head)) return Fail(argv[2]);
  const uint32_t records = head[4] | head[5] << 8 | head[6] << 16 | uint32_t{head[7]} << 24;
  const size_t header_length = head[8] | head[9] << 8;
  const size_t record_length = head[10] | head[11] << 8;
  std::vector<unsigned char> header(header_length);
  if (header_length < sizeof head || record_length == 0 || lseek(model, 0, SEEK_SET) != 0 ||
      !ReadAll(model, header.data(), header_length)) {
    return Fail(std::string(argv[2]) + ": no dBase header");
  }
  close(model);

  const auto start = std::chrono::steady_clock::now();
  const int list = open(argv[1], O_RDONLY | O_CLOEXEC);
  if (list < 0) return Fail(argv[1]);
  const int out = open(argv[3], O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  if (out < 0) return Fail(argv[3]);
  Runs runs(out);
  if (!runs.Put(header.data(), header.size())) return Fail(argv[3]);

  // Records are cut from the list's bytes a block at a time: a block of the
  // list read, as many records as it fills written, the rest carried into
  // the next block. A list too short for the table (it never is in the
  // benchmark) leaves records of blanks to write at the end.
  std::vector<unsigned char> in(kBlock + record_length);
  std::vector<unsigned char> block;
  block.reserve(kBlock + record_length);
  size_t carried = 0;
  uint64_t bytes_read = 0;
  uint64_t written = 0;
  for (;;) {
    const ssize_t n = read(list, in.data() + carried, kBlock);
    if (n < 0) return Fail(argv[1]);
    if (n == 0) break;
    bytes_read += static_cast<uint64_t>(n);
    carried += static_cast<size_t>(n);
    block.clear();
    size_t used = 0;
    while (used + record_length <= carried && written < records) {
      block.push_back(' ');  // not deleted
      block.insert(block.end(), in.begin() + used + 1, in.begin() + used + record_length);
      used += record_length;
      ++written;
    }
    if (!runs.Put(block.data(), block.size())) return Fail(argv[3]);
    if (written == records) used = carried;  // the rest of the list is read, not kept
    std::memmove(in.data(), in.data() + used, carried - used);
    carried -= used;
  }
  close(list);
  const std::vector<unsigned char> blanks(record_length * 4096, ' ');
  while (written < records) {
    const uint64_t n = std::min<uint64_t>(records - written, 4096);
    if (!runs.Put(blanks.data(), n * record_length)) return Fail(argv[3]);
    written += n;
  }
  const unsigned char end_of_file = 0x1A;
  if (!runs.Put(&end_of_file, 1) || !runs.Finish()) return Fail(argv[3]);
  if (fdatasync(out) != 0 || close(out) != 0) return Fail(argv[3]);
  const std::chrono::duration<double> took = std::chrono::steady_clock::now() - start;
  std::printf("floor_seconds=%.4f records=%u record_length=%zu bytes_read=%llu\n", took.count(),
              records, record_length, static_cast<unsigned long long>(bytes_read));
  return 0;
}
