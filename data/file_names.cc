#include "data/file_names.h"

#include <dirent.h>
#include <sys/stat.h>

#include <memory>

namespace tabrin::data {
namespace {

unsigned char FoldAscii(unsigned char c) {
  return (c >= 'a' && c <= 'z') ? static_cast<unsigned char>(c - 'a' + 'A') : c;
}

struct DirCloser {
  void operator()(DIR* d) const { closedir(d); }
};

}  // namespace

bool EqualIgnoringAsciiCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    if (FoldAscii(static_cast<unsigned char>(a[i])) !=
        FoldAscii(static_cast<unsigned char>(b[i]))) {
      return false;
    }
  }
  return true;
}

std::optional<std::string> FindFileIgnoringCase(std::string_view file_name) {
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

}  // namespace tabrin::data
