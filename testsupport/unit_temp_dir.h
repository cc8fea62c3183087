// A fresh directory for a unit test, made the current directory for the
// test's lifetime: the previous current directory is restored and the
// directory removed with everything in it when the object goes away. Every
// unit fixture that needs a folder of its own takes one of these. When the
// directory cannot be made or entered the test program stops at once rather
// than write its files where it happens to stand.
#ifndef TABRIN_TESTSUPPORT_UNIT_TEMP_DIR_H_
#define TABRIN_TESTSUPPORT_UNIT_TEMP_DIR_H_

#include <string>
#include <string_view>

namespace tabrin::testsupport {

// Makes a new, empty directory under the system's temporary directory, named
// `prefix` and a random number, and returns its path ("" when none could be
// made). Portable in place of mkdtemp.
std::string MakeTempDir(std::string_view prefix);

class ScopedTempDir {
 public:
  ScopedTempDir();
  ~ScopedTempDir();
  ScopedTempDir(const ScopedTempDir&) = delete;
  ScopedTempDir& operator=(const ScopedTempDir&) = delete;

  const std::string& path() const { return path_; }
  // The path of `name` inside the directory.
  std::string File(const std::string& name) const { return path_ + "/" + name; }
  // Whole contents of `name` in the directory ("" when it cannot be read).
  static std::string ReadFile(const std::string& name);
  static bool WriteFile(const std::string& name, const std::string& bytes);

 private:
  std::string path_;
  std::string previous_;
};

}  // namespace tabrin::testsupport

#endif  // TABRIN_TESTSUPPORT_UNIT_TEMP_DIR_H_
