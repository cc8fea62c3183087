/*
 * Splits paths at their last separator and builds from the final part the prefix by which a
 * pending file's hidden name is recognised.
 */
#include "data/file_names.h"

#include "base/upper_ascii.h"

namespace tabrin::data {
bool EqualIgnoringAsciiCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    if (UpperAscii(a[i]) != UpperAscii(b[i])) {
      return false;
    }
  }
  return true;
}

std::string DirectoryOf(const std::string& path) {
  const size_t slash = path.find_last_of("/\\");
  if (slash == std::string::npos) return ".";
  // A separator at index 0 is the root and is kept: "/x" gives "/", not an empty string.
  if (slash == 0) return path.substr(0, 1);
  return path.substr(0, slash);
}

std::string BaseNameOf(const std::string& path) {
  const size_t slash = path.find_last_of("/\\");
  // A path ending in a separator gives an empty name.
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

std::string HiddenPrefixOf(const std::string& final_path) {
  return "." + BaseNameOf(final_path) + ".";
}

bool IsHiddenNameOf(std::string_view name, const std::string& final_path, bool fold_case) {
  const std::string prefix = HiddenPrefixOf(final_path);
  // For "a.ntx" the prefix ".a.ntx." has 7 characters, so only names of 13 go on.
  if (name.size() != prefix.size() + kHiddenSuffixLength) return false;
  const std::string_view start = name.substr(0, prefix.size());
  return fold_case ? EqualIgnoringAsciiCase(start, prefix) : start == prefix;
}

}  // namespace tabrin::data
