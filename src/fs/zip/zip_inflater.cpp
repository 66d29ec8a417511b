#include "fs/zip/zip_inflater.h"

#include <cstdint>
#include <new>

namespace veskfs {
namespace {

voidpf ZlibAlloc(voidpf, uInt items, uInt size) {
  if (size != 0 && items > SIZE_MAX / size) return Z_NULL;
  return new (std::nothrow) unsigned char[static_cast<size_t>(items) * size];
}
void ZlibFree(voidpf, voidpf block) {
  delete[] static_cast<unsigned char*>(block);
}

}  // namespace

std::unique_ptr<Inflater> Inflater::Start() {
  std::unique_ptr<Inflater> inflater(new Inflater);
  z_stream& stream = inflater->stream_;
  stream.zalloc = ZlibAlloc;
  stream.zfree = ZlibFree;
  // Raw deflate data: no zlib header, the largest window. Nothing but memory
  // can make it fail with these arguments.
  if (inflateInit2(&stream, -MAX_WBITS) != Z_OK) throw std::bad_alloc();
  inflater->ready_ = true;
  return inflater;
}

std::unique_ptr<Inflater> Inflater::Copy() {
  std::unique_ptr<Inflater> copy(new Inflater);
  if (inflateCopy(&copy->stream_, &stream_) != Z_OK) throw std::bad_alloc();
  copy->ready_ = true;
  return copy;
}

Inflater::~Inflater() {
  if (ready_) inflateEnd(&stream_);
}

}  // namespace veskfs
