/*
 * Creates uniquely named directories under the system's temporary directory and makes one of them
 * the process's working directory for as long as an object lives. The constructor remembers the
 * old working directory, then creates and enters the new one; the destructor goes back before it
 * deletes. The file helpers open plain names, which resolve against the working directory, so they
 * depend on nothing else changing it meanwhile.
 */
#include "testsupport/unit_temp_dir.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <string>
#include <system_error>

namespace tabrin::testsupport {

std::string MakeTempDir(std::string_view prefix) {
  std::error_code ec;
  const std::filesystem::path base = std::filesystem::temp_directory_path(ec);
  std::random_device seed;
  std::mt19937_64 random(seed());
  // create_directory fails on a name that exists, so the first name made
  // here is ours alone, as with mkdtemp.
  for (int attempt = 0; attempt < 100; ++attempt) {
    const std::filesystem::path candidate =
        base / (std::string(prefix) + std::to_string(random() % 1000000000000ULL));
    // A name already taken and a base that cannot be written look alike here: both move on to
    // another number, so an unusable base ends the loop after 100 tries.
    if (std::filesystem::create_directory(candidate, ec)) return candidate.generic_string();
  }
  return "";
}

ScopedTempDir::ScopedTempDir() {
  std::error_code ec;
  previous_ = std::filesystem::current_path(ec).string();
  path_ = MakeTempDir("tabrin-unit-");
  if (path_.empty()) {
    std::fprintf(stderr, "ScopedTempDir: cannot make a directory under %s\n",
                 std::filesystem::temp_directory_path(ec).string().c_str());
    std::abort();
  }
  std::filesystem::current_path(path_, ec);
  if (ec) {
    std::fprintf(stderr, "ScopedTempDir: cannot enter %s: %s\n", path_.c_str(),
                 ec.message().c_str());
    std::abort();
  }
}

ScopedTempDir::~ScopedTempDir() {
  std::error_code ec;
  // Leaving comes before deleting because Windows refuses to remove a process's current directory.
  if (!previous_.empty()) std::filesystem::current_path(previous_, ec);
  if (!path_.empty()) {
    // Files made read-only by a test must still go.
    std::filesystem::permissions(path_, std::filesystem::perms::owner_all,
                                 std::filesystem::perm_options::add, ec);
    std::filesystem::remove_all(path_, ec);
  }
}

std::string ScopedTempDir::ReadFile(const std::string& name) {
  std::ifstream in(name, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

bool ScopedTempDir::WriteFile(const std::string& name, const std::string& bytes) {
  std::ofstream out(name, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  return static_cast<bool>(out);
}

}  // namespace tabrin::testsupport
