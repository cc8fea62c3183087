// OpenList: the file, recognised from its first bytes (input_kind.h), those
// bytes handed back to the reader chosen (replay_source.h), and a zip's
// member recognised in turn.
#include "import/list_reader.h"

#include "import/file_source.h"
#include "import/input_kind.h"
#include "import/replay_source.h"
#include "import/text_list.h"
#include "import/xml_list.h"
#include "import/zip_source.h"

namespace tabrin::import {
namespace {

// Owns `source` and passes it down a chain: its first bytes are read, put back in front of it by a
// ReplaySource, and the whole goes to the reader chosen. A zip's member comes through here once
// more with in_zip set, which changes the wording for an empty file and refuses a zip within a
// zip, so the recursion is never more than one level deep.
std::unique_ptr<ListReader> OpenContent(std::unique_ptr<ByteSource> source, bool in_zip,
                                        std::string* error) {
  std::string first;
  if (!ReadPrefix(*source, kRecognitionBytes, &first)) {
    *error = source->error();
    return nullptr;
  }
  if (first.empty()) {
    *error = in_zip ? "the file in the zip archive is empty" : "the file is empty";
    return nullptr;
  }
  const InputKind kind = RecogniseInput(first);
  // The kind must be settled before this line, which moves both `first` and `source` away.
  auto whole = std::make_unique<ReplaySource>(std::move(first), std::move(source));
  switch (kind) {
    case InputKind::kZip: {
      if (in_zip) {
        *error = "the zip archive holds another zip archive";
        return nullptr;
      }
      std::unique_ptr<ByteSource> member = OpenZipMember(std::move(whole), error);
      if (member == nullptr) return nullptr;
      return OpenContent(std::move(member), true, error);
    }
    case InputKind::kXml:
      return OpenXmlList(std::move(whole), error);
    case InputKind::kText:
      break;
  }
  // Whatever is neither zip nor XML ends here, so OpenTextList also receives input that is no
  // list.
  return OpenTextList(std::move(whole), error);
}

}  // namespace

std::unique_ptr<ListReader> OpenList(const std::string& path, std::string* error) {
  std::unique_ptr<FileSource> file = FileSource::Open(path, error);
  if (file == nullptr) return nullptr;
  return OpenContent(std::move(file), false, error);
}

}  // namespace tabrin::import
