// Where the importer's tests find their files: the fixtures committed beside
// them, and FIDE's real lists where they are at hand.
#ifndef TABRIN_IMPORT_TESTS_FIXTURES_H_
#define TABRIN_IMPORT_TESTS_FIXTURES_H_

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>

namespace tabrin::import {

inline std::string FileText(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  EXPECT_TRUE(in) << path;
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

// The bytes of import/tests/fixtures/`name`.
inline std::string Fixture(const std::string& name) {
  return FileText(std::string(IMPORT_FIXTURES_DIR) + "/" + name);
}

// The path of one of FIDE's real lists, "" when they are not at hand.
inline std::string RealList(const std::string& name) {
  std::string dir = IMPORT_LISTS_DIR;
  if (dir.empty()) return "";
  std::ifstream probe(dir + "/" + name, std::ios::binary);
  return probe ? dir + "/" + name : "";
}

}  // namespace tabrin::import

#endif  // TABRIN_IMPORT_TESTS_FIXTURES_H_
