/*
 * Reads the head of a stream into a string, and serves that string before the live source. One
 * Read never joins the two, so it may return fewer bytes than asked for while more follow.
 */
#include "import/replay_source.h"

#include <algorithm>
#include <cstring>

namespace tabrin::import {

long ReplaySource::Read(char* out, size_t size) {
  if (replayed_ < prefix_.size()) {
    const size_t n = std::min(size, prefix_.size() - replayed_);
    std::memcpy(out, prefix_.data() + replayed_, n);
    replayed_ += n;
    // Frees the buffer; with both sizes at 0, later reads go straight to rest_.
    if (replayed_ == prefix_.size()) std::string().swap(prefix_), replayed_ = 0;
    return static_cast<long>(n);
  }
  return rest_->Read(out, size);
}

bool ReadPrefix(ByteSource& source, size_t size, std::string* prefix) {
  prefix->resize(size);
  size_t have = 0;
  while (have < size) {
    const long n = source.Read(prefix->data() + have, size - have);
    if (n < 0) return false;
    if (n == 0) break;
    have += static_cast<size_t>(n);
  }
  prefix->resize(have);
  return true;
}

}  // namespace tabrin::import
