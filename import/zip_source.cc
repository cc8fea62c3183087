/*
 * Turns an archive's byte stream into the byte stream of its one file by standing on both sides of
 * libarchive. Opening steps over folders to the first file's header, and each read then asks
 * libarchive for inflated bytes. Libarchive in turn calls back for compressed blocks from the
 * wrapped source. The first failure is kept, and every later read fails with it.
 */
#include "import/zip_source.h"

#include <archive.h>
#include <archive_entry.h>

#include <cerrno>
#include <vector>

namespace tabrin::import {
namespace {

// libarchive's messages are one line already; a stray line end would still
// break the one-line rule of every failure.
std::string OneLine(const char* text) {
  // libarchive gives a null text when it has recorded no error.
  std::string s = text != nullptr ? text : "unknown failure";
  for (char& c : s) {
    if (c == '\n' || c == '\r') c = ' ';
  }
  return s;
}

class ZipMemberSource : public ByteSource {
 public:
  explicit ZipMemberSource(std::unique_ptr<ByteSource> archive)
      : archive_file_(std::move(archive)), buffer_(1 << 16), reader_(archive_read_new()) {}
  // Runs before the members are destroyed, so the source and buffer that libarchive was given
  // outlive the reader.
  ~ZipMemberSource() override { archive_read_free(reader_); }

  // Reads up to the first member's data: false with error_ set.
  bool Open() {
    if (reader_ == nullptr) return Fail("cannot start the zip reader");
    archive_read_support_format_zip(reader_);
    // libarchive keeps this pointer for its callbacks, so the object must stay at one address
    // while the reader lives.
    if (archive_read_open(reader_, this, nullptr, &ZipMemberSource::Pull, nullptr) != ARCHIVE_OK) {
      return Fail("the zip archive is damaged: " + OneLine(archive_error_string(reader_)));
    }
    for (;;) {
      archive_entry* entry = nullptr;
      const int r = archive_read_next_header(reader_, &entry);
      if (r == ARCHIVE_EOF) return Fail("the zip archive holds no file");
      // libarchive's failures are negative and a warning is -20: a warning's entry is still used,
      // while a failed header (-25) or a fatal error (-30) ends the open.
      if (r < ARCHIVE_WARN) return Fail(DamageMessage());
      if (archive_entry_is_encrypted(entry)) return Fail("the zip archive's file is encrypted");
      if (archive_entry_filetype(entry) != AE_IFDIR) return true;
    }
  }

  long Read(char* out, size_t size) override {
    if (!error_.empty()) return -1;
    if (done_) return 0;
    // Zero means the member's end, so callers must ask for at least one byte.
    const la_ssize_t n = archive_read_data(reader_, out, size);
    if (n < 0) {
      Fail(DamageMessage());
      return -1;
    }
    if (n > 0) return static_cast<long>(n);
    // The member is through: it must be the archive's only file.
    archive_entry* entry = nullptr;
    for (;;) {
      const int r = archive_read_next_header(reader_, &entry);
      if (r == ARCHIVE_EOF) break;
      if (r < ARCHIVE_WARN) {
        Fail(DamageMessage());
        return -1;
      }
      if (archive_entry_filetype(entry) != AE_IFDIR) {
        Fail("the zip archive holds more than one file");
        return -1;
      }
    }
    // Set only after the rest of the archive has been checked; later reads then return 0 without
    // calling libarchive again.
    done_ = true;
    return 0;
  }
  const std::string& error() const override { return error_; }
  // Progress counts the archive's bytes, not the inflated ones, so it fits the total below.
  uint64_t consumed() const override { return archive_file_->consumed(); }
  uint64_t total() const override { return archive_file_->total(); }

 private:
  static la_ssize_t Pull(archive* reader, void* self_ptr, const void** block) {
    auto* self = static_cast<ZipMemberSource*>(self_ptr);
    const long n = self->archive_file_->Read(self->buffer_.data(), self->buffer_.size());
    if (n < 0) {
      // Hands the source's own error to libarchive, from where DamageMessage fetches it back.
      archive_set_error(reader, EIO, "%s", self->archive_file_->error().c_str());
      return -1;
    }
    *block = self->buffer_.data();
    // Zero tells libarchive that the input has ended. The block stays valid until the next call
    // refills the buffer.
    return n;
  }

  std::string DamageMessage() const {
    return "the zip archive is damaged: " + OneLine(archive_error_string(reader_));
  }
  bool Fail(std::string what) {
    error_ = std::move(what);
    return false;
  }

  std::unique_ptr<ByteSource> archive_file_;
  std::vector<char> buffer_;
  archive* reader_;
  bool done_ = false;
  std::string error_;
};

}  // namespace

std::unique_ptr<ByteSource> OpenZipMember(std::unique_ptr<ByteSource> archive, std::string* error) {
  auto member = std::make_unique<ZipMemberSource>(std::move(archive));
  // On failure the message is copied out before the member, and the archive it owns, are
  // destroyed.
  if (!member->Open()) {
    *error = member->error();
    return nullptr;
  }
  return member;
}

}  // namespace tabrin::import
