// File names: finding a file in the current directory without regard to
// letter case, comparing names, and the directory part of a path.
//
// Only the letters a-z and A-Z are folded; every other byte must match
// exactly. An exact match wins; otherwise the first matching entry in byte
// order of the names, so that the choice does not depend on the order in
// which the directory lists them. (On Windows the file system itself
// ignores the letter case, and the name is simply asked for: env.h.)
#ifndef TABRIN_DATA_FILE_NAMES_H_
#define TABRIN_DATA_FILE_NAMES_H_

#include <optional>
#include <string>
#include <string_view>

namespace tabrin::data {

// The name under which `file_name` exists in the current directory, or
// nothing. `file_name` is a plain name: one holding '/' is never found.
std::optional<std::string> FindFileIgnoringCase(std::string_view file_name);

// True when a and b are equal after folding ASCII letters.
bool EqualIgnoringAsciiCase(std::string_view a, std::string_view b);

// The directory part of `path` ("." when it has none). Both '/' and '\\'
// separate, so that the paths of either system split alike.
std::string DirectoryOf(const std::string& path);

}  // namespace tabrin::data

#endif  // TABRIN_DATA_FILE_NAMES_H_
