#include "fs/byte_source.h"

#include <cstring>

namespace veskfs {

MemorySource::~MemorySource() {
  if (release_ != nullptr) release_(const_cast<unsigned char*>(data_), context_);
}

bool MemorySource::ReadWithin(void* buffer, uint64_t count, uint64_t offset) const {
  // Within the source, and so within memory: count fits a size_t.
  std::memcpy(buffer, data_ + offset, static_cast<size_t>(count));
  return true;
}

}  // namespace veskfs
