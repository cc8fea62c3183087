// File names: comparing names without regard to letter case, the parts of
// a path, and the hidden names of pending files. (Finding a file whatever
// its letter case is the seam's: Env::FindFile.)
#ifndef TABRIN_DATA_FILE_NAMES_H_
#define TABRIN_DATA_FILE_NAMES_H_

#include <cstddef>
#include <string>
#include <string_view>

namespace tabrin::data {

// True when a and b are equal after folding ASCII letters (a-z and A-Z
// only; every other byte must match exactly).
bool EqualIgnoringAsciiCase(std::string_view a, std::string_view b);

// The directory part of `path` ("." when it has none). Both '/' and '\\'
// separate, so that the paths of either system split alike.
std::string DirectoryOf(const std::string& path);

// The last part of `path` (all of it when it has no separator).
std::string BaseNameOf(const std::string& path);

// The hidden names a pending file (env.h) for `final_path` may take while
// it has no final name, on every system: "." + the final name's last part
// + "." + kHiddenSuffixLength letters or digits, in the same directory
// (".FIDEEN03.ntx.a1B2c3"). Nothing else is ever given such a name, so that
// RemoveLeftovers may remove what a killed program left, and nothing else.
inline constexpr size_t kHiddenSuffixLength = 6;
// "." + BaseNameOf(final_path) + ".": a hidden name is this and the suffix.
std::string HiddenPrefixOf(const std::string& final_path);
// Whether `name` (a plain name, no directory) is one of those hidden names
// for `final_path`; with `fold_case`, ASCII letter case ignored, for the
// file systems on which the two final names are one file (Windows).
bool IsHiddenNameOf(std::string_view name, const std::string& final_path, bool fold_case = false);

}  // namespace tabrin::data

#endif  // TABRIN_DATA_FILE_NAMES_H_
