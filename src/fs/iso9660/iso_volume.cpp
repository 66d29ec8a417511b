#include "fs/iso9660/iso_volume.h"

#include <cstring>

#include "fs/iso9660/iso_bytes.h"

namespace veskfs {
namespace {

using namespace iso;

// Descriptors read before the terminator at the most: real images have two
// to four (a boot record, the primary volume, Joliet, the terminator).
constexpr uint32_t kMaxDescriptors = 64;

bool HasStandardId(const unsigned char* descriptor) {
  return std::memcmp(descriptor + 1, kStandardId, 5) == 0;
}

// A supplementary volume is Joliet's when its escape sequences name UCS-2 at
// one of the three levels ("%/@", "%/C", "%/E").
bool IsJoliet(const unsigned char* descriptor) {
  const unsigned char* e = descriptor + kEscapeSequences;
  return e[0] == '%' && e[1] == '/' && (e[2] == '@' || e[2] == 'C' || e[2] == 'E');
}

}  // namespace

ErrorCode ReadIsoVolume(const ByteSource& image, IsoVolume* volume) {
  unsigned char descriptor[kSectorBytes];
  if (!image.ReadExact(descriptor, kSectorBytes, kFirstDescriptor) || !HasStandardId(descriptor))
    return ErrorCode::kNotADirectory;
  bool terminated = false;
  for (uint32_t i = 0; i < kMaxDescriptors && !terminated; ++i) {
    if (i > 0 &&
        !image.ReadExact(descriptor, kSectorBytes, kFirstDescriptor + uint64_t{i} * kSectorBytes))
      return ErrorCode::kIo;
    if (!HasStandardId(descriptor)) return ErrorCode::kIo;
    const unsigned char type = descriptor[0];
    IsoVolume::Tree* tree = nullptr;
    if (type == kTerminator) {
      terminated = true;
    } else if (type == kPrimaryVolume && !volume->primary.present) {
      tree = &volume->primary;
    } else if (type == kSupplementaryVolume && IsJoliet(descriptor) && !volume->joliet.present) {
      tree = &volume->joliet;
    }
    if (tree == nullptr) continue;
    const uint32_t blockBytes = Get16(descriptor + kBlockBytesField);
    if (blockBytes != 512 && blockBytes != 1024 && blockBytes != 2048) return ErrorCode::kIo;
    if (volume->blockBytes != 0 && volume->blockBytes != blockBytes) return ErrorCode::kIo;
    volume->blockBytes = blockBytes;
    std::memcpy(tree->root, descriptor + kRootRecord, sizeof tree->root);
    tree->present = true;
  }
  if (!terminated || !volume->primary.present) return ErrorCode::kIo;
  return ErrorCode::kNone;
}

}  // namespace veskfs
