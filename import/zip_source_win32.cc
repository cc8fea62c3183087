// The Windows build's zip "reader": Debian's cross build has no libarchive,
// libzip or minizip, so the user unzips the list first (the README says so).
#include "import/zip_source.h"

namespace tabrin::import {

std::unique_ptr<ByteSource> OpenZipMember(std::unique_ptr<ByteSource>, std::string* error) {
  *error =
      "a zip archive: this build cannot read zip archives, unzip the list and import the file in "
      "it";
  return nullptr;
}

}  // namespace tabrin::import
