#include "testsupport/unit_temp_dir.h"

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <system_error>

namespace tabrin::testsupport {

ScopedTempDir::ScopedTempDir() {
  std::error_code ec;
  previous_ = std::filesystem::current_path(ec).string();
  std::string templ = (std::filesystem::temp_directory_path(ec) / "tabrin-unit-XXXXXX").string();
  if (mkdtemp(templ.data()) == nullptr) {
    std::perror("ScopedTempDir: mkdtemp");
    std::abort();
  }
  path_ = templ;
  std::filesystem::current_path(path_, ec);
  if (ec) {
    std::fprintf(stderr, "ScopedTempDir: cannot enter %s: %s\n", path_.c_str(),
                 ec.message().c_str());
    std::abort();
  }
}

ScopedTempDir::~ScopedTempDir() {
  std::error_code ec;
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
