// libFuzzer target for the NTX reader. An input whose first byte is even is
// a list of 3-byte patches (offset low, offset high, value) applied to a good
// two-level index built once at start, so that the fuzzer reaches the page
// walk without first having to invent a whole valid header; any other input
// is the whole index file as it stands. The file is opened, walked forward
// and backward, and sought with a few prefixes (some taken from the input).
// Walks are bounded because a damaged file may share a subtree between
// parents, which repeats entries without ever looping.
#include <fcntl.h>
#include <stdlib.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

#include "data/ntx_build.h"
#include "data/ntx_index.h"

namespace {

constexpr int kMaxSteps = 4000;

const std::string& FilePath() {
  static const std::string path = [] {
    char pattern[] = "/tmp/ntx-fuzz-XXXXXX";
    const char* dir = mkdtemp(pattern);
    return std::string(dir ? dir : "/tmp") + "/f.ntx";
  }();
  return path;
}

bool WriteFile(const std::string& path, const void* data, size_t size) {
  int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
  if (fd < 0) return false;
  bool ok = size == 0 || write(fd, data, size) == ssize_t(size);
  close(fd);
  return ok;
}

std::string ReadFile(const std::string& path) {
  std::string bytes;
  int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return bytes;
  char buffer[1 << 16];
  for (ssize_t n; (n = read(fd, buffer, sizeof buffer)) > 0;) bytes.append(buffer, size_t(n));
  close(fd);
  return bytes;
}

// A good index of 700 eight-byte keys (two levels), with equal keys.
const std::string& GoodIndex() {
  static const std::string bytes = [] {
    const std::string path = FilePath() + ".good";
    // A build that fails leaves no file: the index read back is then
    // empty, and WriteInput takes each input as it is.
    static_cast<void>(tabrin::data::BuildNtx(tabrin::data::Env::Default(), path, "UPPER(JUG)", 8,
                                             700, [](uint32_t recno, char* out) {
                                               const uint32_t v = (recno * 7919u) % 350u;
                                               for (int i = 7; i >= 0; --i)
                                                 out[i] = char('A' + (v >> (i % 4 * 3)) % 26);
                                             }));
    return ReadFile(path);
  }();
  return bytes;
}

bool WriteInput(const uint8_t* data, size_t size) {
  if (size == 0 || data[0] % 2 != 0 || GoodIndex().empty()) {
    return WriteFile(FilePath(), data, size);
  }
  std::string bytes = GoodIndex();
  for (size_t i = 1; i + 3 <= size; i += 3) {
    const size_t at = (size_t(data[i]) | size_t(data[i + 1]) << 8) % bytes.size();
    bytes[at] = char(data[i + 2]);
  }
  return WriteFile(FilePath(), bytes.data(), bytes.size());
}

// Touches every byte of the current key so that a bad view is caught.
unsigned Consume(const tabrin::data::NtxIndex& index) {
  unsigned sum = index.recno();
  for (char c : index.key()) sum += static_cast<unsigned char>(c);
  return sum;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using tabrin::data::NtxIndex;
  if (!WriteInput(data, size)) return 0;
  std::unique_ptr<NtxIndex> index;
  if (!NtxIndex::Open(tabrin::data::Env::Default(), FilePath(), &index).ok()) return 0;
  volatile unsigned sink = 0;
  int steps = 0;
  for (bool ok = index->First(); ok && steps < kMaxSteps; ok = index->Next(), ++steps) {
    sink = sink + Consume(*index);
  }
  steps = 0;
  for (bool ok = index->Last(); ok && steps < kMaxSteps; ok = index->Prev(), ++steps) {
    sink = sink + Consume(*index);
  }
  const size_t key_length = size_t(index->key_length());
  std::string prefixes[] = {"",
                            "A",
                            "M",
                            "\xFF",
                            std::string(key_length, 'Z'),
                            std::string(reinterpret_cast<const char*>(data) + size / 2,
                                        std::min(key_length, size - size / 2))};
  for (const std::string& p : prefixes) {
    if (!index->SeekFirstAtLeast(p.substr(0, key_length))) continue;
    sink = sink + Consume(*index);
    for (int i = 0; i < 8 && index->Next(); ++i) sink = sink + Consume(*index);
    if (index->SeekFirstAtLeast(p.substr(0, key_length))) {
      for (int i = 0; i < 8 && index->Prev(); ++i) sink = sink + Consume(*index);
    }
  }
  return 0;
}
