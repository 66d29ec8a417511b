// Inflater: one raw-deflate decoder of zlib, which allocates through operator
// new as the rest of the library does (so every block is counted and can be
// made to fail in tests). It lives at a fixed address, as zlib's state points
// back at its stream, so it is handed around by pointer; a copy is a
// checkpoint a reader can go back to.
#ifndef VESKFS_FS_ZIP_ZIP_INFLATER_H
#define VESKFS_FS_ZIP_ZIP_INFLATER_H

#include <zlib.h>

#include <memory>

namespace veskfs {

class Inflater {
 public:
  // A decoder at the start of the data. Throws std::bad_alloc.
  static std::unique_ptr<Inflater> Start();
  // A decoder in this one's state (window included). Throws std::bad_alloc.
  std::unique_ptr<Inflater> Copy();

  Inflater(const Inflater&) = delete;
  Inflater& operator=(const Inflater&) = delete;
  ~Inflater();

  z_stream& stream() { return stream_; }
  // Back to the start of the data, keeping what is allocated.
  bool Reset() { return inflateReset(&stream_) == Z_OK; }

 private:
  Inflater() = default;

  z_stream stream_{};
  bool ready_ = false;
};

}  // namespace veskfs

#endif  // VESKFS_FS_ZIP_ZIP_INFLATER_H
