// The one member of a zip archive, as FIDE serves its lists, as a stream of
// its uncompressed bytes.
//
// The archive is read front to back (its local headers, not its central
// directory), so the member is read as it is inflated and nothing of it is
// held. Failures, each one line:
//   no member at all, or only folders          at the open
//   a member encrypted                         at the open
//   damaged or cut-short data                  at the read that meets it
//   a second member after the first            at the read that ends the first
// (a second member shows only once the first has been read through: the
// reader then fails and the command writes nothing).
//
// The Windows build has no zip reader (Debian has no libarchive for the
// cross build): there the open fails, asking for the list to be unzipped.
#ifndef TABRIN_IMPORT_ZIP_SOURCE_H_
#define TABRIN_IMPORT_ZIP_SOURCE_H_

#include <memory>
#include <string>

#include "import/byte_source.h"

namespace tabrin::import {

// The member of the archive that `archive` holds from its first byte. Null
// with *error set (one line) when there is none to read.
std::unique_ptr<ByteSource> OpenZipMember(std::unique_ptr<ByteSource> archive, std::string* error);

}  // namespace tabrin::import

#endif  // TABRIN_IMPORT_ZIP_SOURCE_H_
