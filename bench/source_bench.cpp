// Reading an archive through a byte source that is no plain file: the access
// patterns decoders use, on entries of an archive, beside the same bytes as a
// plain file (or PhysicsFS reading the same archive).
//
//   S1   small reads (at most 512 bytes), in turn and after seeks, of a stored
//        entry, beside the same reads of the bytes as a plain file; both
//        through stubs.
//   S2   minizip (Debian: libminizip-dev) listing a zip and locating 300 of
//        its names, the zip a stored or a deflated entry of an outer zip,
//        beside the same zip as a plain file. The adapter between minizip
//        and the stubs buffers nothing: each of minizip's reads is one read
//        of the stub.
//   S3   200 random 4 KiB reads of a 50 MiB deflated entry, beside PhysicsFS.
//   S4   the same entry inflated whole, in turn, beside PhysicsFS.
//   S5   libvorbisfile (Debian: libvorbis-dev, a client of the benchmark
//        only) seeking to 40 random places of an Ogg Vorbis file and
//        decoding a little at each, the file a deflated entry, beside the
//        same file a stored one.
//
// Each repetition times every way of a row back to back; the table gives the
// median over repetitions of the per-repetition ratio (bench/paired.h). The
// archives are made in a new temporary directory, removed at the end.
//
//   source_bench [--repetitions=N] [--min-time=SECONDS] [--filter=REGEX]
#include <physfs.h>
#include <unzip.h>
#include <veskfs.h>
#include <vorbis/vorbisenc.h>
#include <vorbis/vorbisfile.h>
#include <zlib.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include "paired.h"
#include "support/zip_writer.h"

namespace {

namespace fs = std::filesystem;
using bench::MakeRunner;
using bench::Row;
using bench::Way;
using veskfs::test::MakeZip;
using veskfs::test::ZipMember;

void Die(const std::string& what) {
  std::fprintf(stderr, "source_bench: %s\n", what.c_str());
  std::exit(1);
}

void WriteFile(const std::string& path, const std::string& bytes) {
  std::ofstream out(path, std::ios::binary);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  if (!out) Die("cannot write " + path);
}

// Bytes that deflate about as game data and text do (a third or so).
std::string Data(size_t bytes, uint32_t seed) {
  std::mt19937 random(seed);
  std::string text;
  text.reserve(bytes + 64);
  while (text.size() < bytes) {
    text += "entry " + std::to_string(random() % 100000) + " value ";
    text += static_cast<char>('a' + random() % 26);
    text += static_cast<char>('a' + random() % 26);
    text += '\n';
  }
  text.resize(bytes);
  return text;
}

// The zip minizip reads: 411 entries, as the archives measured in the issue.
std::vector<std::string> gInnerNames;
std::string InnerZip() {
  std::vector<ZipMember> members;
  for (int i = 0; i < 411; ++i) {
    const std::string name = "dir" + std::to_string(i % 17) + "/file" + std::to_string(i) + ".dat";
    gInnerNames.push_back(name);
    members.emplace_back(name, Data(200 + (i * 37) % 3000, i), i % 2 == 0);
  }
  return MakeZip(members);
}

struct StubCloser {
  void operator()(StreamStub* stub) const { veskFSDeleteStub(stub); }
};
using Stub = std::unique_ptr<StreamStub, StubCloser>;

Stub Open(const std::string& veskPath) {
  Stub stub(veskFSCreateStub(veskPath.c_str(), 0));
  if (!stub) Die("cannot open " + veskPath);
  return stub;
}

// --- S1: small reads -----------------------------------------------------

constexpr size_t kSmallFile = 1 << 20;
constexpr uint64_t kSmallReads = 4000;

// Sizes of 1 to 512 bytes in turn; with seek, each read after a seek to a
// place of its own. With crc, the CRC-32 of the bytes read is summed on the
// side, 64 KiB at a time (zlib's fastest): what checking a stored entry's
// CRC-32 costs at the least, the floor of its reads in turn.
uint64_t SmallReads(const std::string& veskPath, bool seek, bool crc = false) {
  Stub stub = Open(veskPath);
  static unsigned char kept[64 * 1024];
  size_t keptBytes = 0;
  uLong sum = 0;
  std::mt19937 random(7);
  uint64_t ok = 0;
  for (uint64_t i = 0; i < kSmallReads; ++i) {
    const uint32_t size = 1 + static_cast<uint32_t>((i * 131) % 512);
    if (seek) stub->seek(stub->file, static_cast<int32_t>(random() % (kSmallFile - 512)), SEEK_SET);
    unsigned char buffer[512];
    const uint32_t got = stub->read(stub->file, buffer, size);
    if (got == size || !seek) ++ok;
    bench::Keep(buffer);
    if (!crc) continue;
    if (keptBytes + got > sizeof kept) {
      sum = crc32(sum, kept, static_cast<uInt>(keptBytes));
      keptBytes = 0;
    }
    std::memcpy(kept + keptBytes, buffer, got);
    keptBytes += got;
  }
  if (crc) sum = crc32(sum, kept, static_cast<uInt>(keptBytes));
  bench::Keep(&sum);
  return ok;
}

// --- S2: minizip through stubs -------------------------------------------

// The adapter: every call of minizip is one call of the stub, nothing kept.
voidpf ZCALLBACK OpenStub(voidpf, const void* name, int) {
  return veskFSCreateStub(static_cast<const char*>(name), 0);
}
uLong ZCALLBACK ReadStub(voidpf, voidpf stream, void* buffer, uLong size) {
  auto* stub = static_cast<StreamStub*>(stream);
  return stub->read(stub->file, buffer, static_cast<uint32_t>(size));
}
uLong ZCALLBACK WriteStub(voidpf, voidpf, const void*, uLong) {
  return 0;
}
ZPOS64_T ZCALLBACK TellStub(voidpf, voidpf stream) {
  return static_cast<ZPOS64_T>(veskFSStubTell64(static_cast<StreamStub*>(stream)));
}
long ZCALLBACK SeekStub(voidpf, voidpf stream, ZPOS64_T offset, int origin) {
  const int whence = origin == ZLIB_FILEFUNC_SEEK_SET   ? SEEK_SET
                     : origin == ZLIB_FILEFUNC_SEEK_CUR ? SEEK_CUR
                                                        : SEEK_END;
  return veskFSStubSeek64(static_cast<StreamStub*>(stream), static_cast<int64_t>(offset), whence);
}
int ZCALLBACK CloseStub(voidpf, voidpf stream) {
  veskFSDeleteStub(static_cast<StreamStub*>(stream));
  return 0;
}
int ZCALLBACK ErrorOfStub(voidpf, voidpf) {
  return 0;
}

unzFile OpenWithMinizip(const std::string& veskPath) {
  zlib_filefunc64_def calls{OpenStub, ReadStub,  WriteStub,   TellStub,
                            SeekStub, CloseStub, ErrorOfStub, nullptr};
  unzFile zip = unzOpen2_64(veskPath.c_str(), &calls);
  if (zip == nullptr) Die("minizip cannot open " + veskPath);
  return zip;
}

// Every entry's name and sizes; one operation an entry.
uint64_t MinizipList(const std::string& veskPath) {
  unzFile zip = OpenWithMinizip(veskPath);
  uint64_t listed = 0;
  char name[256];
  unz_file_info64 info;
  for (int at = unzGoToFirstFile(zip); at == UNZ_OK; at = unzGoToNextFile(zip)) {
    if (unzGetCurrentFileInfo64(zip, &info, name, sizeof name, nullptr, 0, nullptr, 0) == UNZ_OK)
      ++listed;
  }
  unzClose(zip);
  return listed;
}

// 300 names found, each one's data opened and its first bytes read.
constexpr uint64_t kLocates = 300;
uint64_t MinizipLocate(const std::string& veskPath) {
  unzFile zip = OpenWithMinizip(veskPath);
  uint64_t found = 0;
  char buffer[64];
  for (uint64_t i = 0; i < kLocates; ++i) {
    const std::string& name = gInnerNames[(i * 97) % gInnerNames.size()];
    if (unzLocateFile(zip, name.c_str(), 1) != UNZ_OK) continue;
    if (unzOpenCurrentFile(zip) != UNZ_OK) continue;
    if (unzReadCurrentFile(zip, buffer, sizeof buffer) > 0) ++found;
    unzCloseCurrentFile(zip);
  }
  unzClose(zip);
  return found;
}

// --- S3, S4: a large deflated entry --------------------------------------

constexpr size_t kLargeEntry = 50u << 20;
constexpr uint64_t kRandomReads = 200;

uint64_t RandomReads(StreamStub* stub) {
  std::mt19937 random(11);
  char buffer[4096];
  uint64_t ok = 0;
  for (uint64_t i = 0; i < kRandomReads; ++i) {
    veskFSStubSeek64(stub, static_cast<int64_t>(random() % (kLargeEntry - 4096)), SEEK_SET);
    if (stub->read(stub->file, buffer, 4096) == 4096) ++ok;
  }
  return ok;
}

uint64_t PhysfsRandomReads(PHYSFS_File* file) {
  std::mt19937 random(11);
  char buffer[4096];
  uint64_t ok = 0;
  for (uint64_t i = 0; i < kRandomReads; ++i) {
    PHYSFS_seek(file, random() % (kLargeEntry - 4096));
    if (PHYSFS_readBytes(file, buffer, 4096) == 4096) ++ok;
  }
  return ok;
}

// The whole file in 64 KiB reads: the bytes read.
uint64_t ReadWhole(const std::string& veskPath) {
  Stub stub = Open(veskPath);
  static char buffer[64 * 1024];
  uint64_t total = 0;
  for (uint32_t got; (got = stub->read(stub->file, buffer, sizeof buffer)) > 0;) total += got;
  return total;
}

// The large entry whole; one operation a MiB.
uint64_t InflateWhole() {
  return ReadWhole("large:large.bin") == kLargeEntry ? kLargeEntry >> 20 : 0;
}

// With crc, zlib's CRC-32 of each piece as it comes: PhysicsFS checks none,
// the library checks every entry read whole, and this is the floor of that.
uint64_t PhysfsInflateWhole(bool crc) {
  PHYSFS_File* file = PHYSFS_openRead("large.bin");
  if (file == nullptr) return 0;
  static unsigned char buffer[64 * 1024];
  uint64_t total = 0;
  uLong sum = 0;
  for (PHYSFS_sint64 got; (got = PHYSFS_readBytes(file, buffer, sizeof buffer)) > 0;) {
    total += static_cast<uint64_t>(got);
    if (crc) sum = crc32(sum, buffer, static_cast<uInt>(got));
  }
  bench::Keep(&sum);
  PHYSFS_close(file);
  return total == kLargeEntry ? kLargeEntry >> 20 : 0;
}

// --- S5: libvorbisfile --------------------------------------------------

// Three minutes of a mono tone that wanders, encoded here with libvorbisenc:
// about what a game's music track is.
std::string OggVorbis() {
  vorbis_info info;
  vorbis_info_init(&info);
  if (vorbis_encode_init_vbr(&info, 1, 22050, 0.3f) != 0) Die("vorbis_encode_init_vbr");
  vorbis_comment comment;
  vorbis_comment_init(&comment);
  vorbis_dsp_state dsp;
  vorbis_analysis_init(&dsp, &info);
  vorbis_block block;
  vorbis_block_init(&dsp, &block);
  ogg_stream_state stream;
  ogg_stream_init(&stream, 1);
  std::string out;
  ogg_page page;
  const auto write = [&] {
    out.append(reinterpret_cast<const char*>(page.header), static_cast<size_t>(page.header_len));
    out.append(reinterpret_cast<const char*>(page.body), static_cast<size_t>(page.body_len));
  };
  ogg_packet header, commentHeader, codeHeader;
  vorbis_analysis_headerout(&dsp, &comment, &header, &commentHeader, &codeHeader);
  ogg_stream_packetin(&stream, &header);
  ogg_stream_packetin(&stream, &commentHeader);
  ogg_stream_packetin(&stream, &codeHeader);
  while (ogg_stream_flush(&stream, &page) != 0) write();
  const long total = 22050L * 180;
  std::mt19937 random(5);
  double phase = 0;
  for (long done = 0; done <= total;) {
    const int count = done == total ? 0 : static_cast<int>(std::min(1024L, total - done));
    if (count > 0) {
      float** buffer = vorbis_analysis_buffer(&dsp, count);
      for (int i = 0; i < count; ++i) {
        phase += (220.0 + 200.0 * ((done + i) / 22050 % 7)) / 22050.0;
        buffer[0][i] = static_cast<float>(0.3 * std::sin(6.2831853 * phase) +
                                          0.02 * (static_cast<int>(random() % 1000) - 500) / 500.0);
      }
    }
    vorbis_analysis_wrote(&dsp, count);
    done += count == 0 ? 1 : count;
    while (vorbis_analysis_blockout(&dsp, &block) == 1) {
      vorbis_analysis(&block, nullptr);
      vorbis_bitrate_addblock(&block);
      ogg_packet packet;
      while (vorbis_bitrate_flushpacket(&dsp, &packet) != 0) {
        ogg_stream_packetin(&stream, &packet);
        while (ogg_stream_pageout(&stream, &page) != 0) write();
      }
    }
  }
  while (ogg_stream_flush(&stream, &page) != 0) write();
  ogg_stream_clear(&stream);
  vorbis_block_clear(&block);
  vorbis_dsp_clear(&dsp);
  vorbis_comment_clear(&comment);
  vorbis_info_clear(&info);
  return out;
}

size_t VorbisRead(void* buffer, size_t size, size_t count, void* source) {
  auto* stub = static_cast<StreamStub*>(source);
  return stub->read(stub->file, buffer, static_cast<uint32_t>(size * count)) / (size ? size : 1);
}
int VorbisSeek(void* source, ogg_int64_t offset, int origin) {
  return veskFSStubSeek64(static_cast<StreamStub*>(source), offset, origin);
}
long VorbisTell(void* source) {
  return static_cast<long>(veskFSStubTell64(static_cast<StreamStub*>(source)));
}

constexpr uint64_t kVorbisSeeks = 40;
uint64_t VorbisSeeks(const std::string& veskPath) {
  Stub stub = Open(veskPath);
  OggVorbis_File file;
  const ov_callbacks calls{VorbisRead, VorbisSeek, nullptr, VorbisTell};
  if (ov_open_callbacks(stub.get(), &file, nullptr, 0, calls) != 0) Die("ov_open " + veskPath);
  const ogg_int64_t samples = ov_pcm_total(&file, -1);
  std::mt19937 random(3);
  char pcm[4096];
  uint64_t ok = 0;
  for (uint64_t i = 0; i < kVorbisSeeks; ++i) {
    if (ov_pcm_seek(&file, static_cast<ogg_int64_t>(random() % static_cast<uint64_t>(samples))) !=
        0)
      continue;
    int section = 0;
    if (ov_read(&file, pcm, sizeof pcm, 0, 2, 1, &section) > 0) ++ok;
  }
  ov_clear(&file);
  return ok;
}

}  // namespace

int main(int argc, char** argv) {
  bench::Options options;
  options.repetitions = 11;
  for (int i = 1; i < argc; ++i)
    if (!bench::TakeOption(argv[i], options)) Die(std::string("unknown option ") + argv[i]);
  if (!options.Valid()) Die("bad options");
  const char* temp = std::getenv("TMPDIR");
  std::string root = std::string(temp != nullptr ? temp : "/tmp") + "/veskfs-source-bench-XXXXXX";
  if (::mkdtemp(&root[0]) == nullptr) Die("cannot make a temporary directory");
  std::fprintf(stderr, "source_bench: making the archives in %s\n", root.c_str());

  const std::string small = Data(kSmallFile, 1);
  const std::string inner = InnerZip();
  const std::string large = Data(kLargeEntry, 2);
  fs::create_directories(root + "/plain");
  WriteFile(root + "/plain/small.bin", small);
  WriteFile(root + "/plain/inner.zip", inner);
  WriteFile(root + "/stored.zip", MakeZip({{"small.bin", small}, {"inner.zip", inner}}));
  WriteFile(root + "/deflated.zip", MakeZip({{"inner.zip", inner, true}}));
  WriteFile(root + "/large.zip", MakeZip({{"large.bin", large, true}}));
  const std::string music = OggVorbis();
  WriteFile(root + "/music.zip", MakeZip({{"stored.ogg", music}, {"deflated.ogg", music, true}}));
  if (veskFSMount("plain:", (root + "/plain").c_str(), 0) == 0 ||
      veskFSMount("stored:", (root + "/stored.zip").c_str(), 0) == 0 ||
      veskFSMount("deflated:", (root + "/deflated.zip").c_str(), 0) == 0 ||
      veskFSMount("large:", (root + "/large.zip").c_str(), 0) == 0 ||
      veskFSMount("music:", (root + "/music.zip").c_str(), 0) == 0)
    Die("cannot mount the fixture");
  if (PHYSFS_init(argv[0]) == 0 || PHYSFS_mount((root + "/large.zip").c_str(), nullptr, 1) == 0)
    Die("PhysicsFS cannot mount the archive");

  const auto way = [](const char* name, std::function<uint64_t()> batch, double target = 0) {
    return Way{name, [batch] { return MakeRunner(batch); }, target};
  };
  std::vector<Row> rows;
  for (const bool seek : {false, true}) {
    bench::AddRow(
        rows, seek ? "S1b" : "S1a",
        seek ? "small reads after seeks, stored entry" : "small reads in turn, stored entry",
        "read", kSmallReads,
        {way("veskfs", [seek] { return SmallReads("stored:small.bin", seek); }),
         way(
             "plain file", [seek] { return SmallReads("plain:small.bin", seek); }, 1.10)});
  }
  bench::AddRow(
      rows, "S1c", "S1a beside its floor: a plain file and the CRC-32 summed", "read", kSmallReads,
      {way("veskfs", [] { return SmallReads("stored:small.bin", false); }),
       way(
           "plain + CRC", [] { return SmallReads("plain:small.bin", false, true); }, 1.10)});
  const uint64_t entries = gInnerNames.size();
  for (const char* outer : {"stored", "deflated"}) {
    const std::string path = std::string(outer) + ":inner.zip";
    const bool stored = outer[0] == 's';
    bench::AddRow(rows, stored ? "S2a" : "S2b",
                  std::string("minizip lists a zip in a ") + outer + " entry", "entry", entries,
                  {way("veskfs", [path] { return MinizipList(path); }),
                   way(
                       "plain file", [] { return MinizipList("plain:inner.zip"); }, 1.5)});
    bench::AddRow(rows, stored ? "S2c" : "S2d",
                  std::string("minizip locates 300 in a zip in a ") + outer + " entry", "locate",
                  kLocates,
                  {way("veskfs", [path] { return MinizipLocate(path); }),
                   way(
                       "plain file", [] { return MinizipLocate("plain:inner.zip"); }, 1.5)});
  }
  // Listing a zip in a deflated entry inflates the entry to its end at least
  // once: that and the plain file's listing are the floor.
  bench::AddRow(
      rows, "S2e", "S2b beside its floor: the entry inflated once, a plain listing", "entry",
      entries,
      {way("veskfs", [] { return MinizipList("deflated:inner.zip"); }),
       way(
           "plain + inflate",
           [size = inner.size()] {
             return ReadWhole("deflated:inner.zip") == size ? MinizipList("plain:inner.zip") : 0;
           },
           1.10)});
  // The random reads keep one open file each way, as a decoder does.
  bench::AddRow(rows, "S3", "200 random 4 KiB reads, 50 MiB deflated entry", "read", kRandomReads,
                {Way{"veskfs",
                     [] {
                       auto stub = std::make_shared<Stub>(Open("large:large.bin"));
                       return MakeRunner([stub] { return RandomReads(stub->get()); });
                     }},
                 Way{"PhysicsFS",
                     [] {
                       PHYSFS_File* file = PHYSFS_openRead("large.bin");
                       if (file == nullptr) Die("PhysicsFS cannot open large.bin");
                       return MakeRunner([file] { return PhysfsRandomReads(file); },
                                         [file] { PHYSFS_close(file); });
                     },
                     0.10}});
  bench::AddRow(rows, "S4", "inflate a 50 MiB entry whole", "MiB", kLargeEntry >> 20,
                {way("veskfs", InflateWhole),
                 way(
                     "PhysicsFS", [] { return PhysfsInflateWhole(false); }, 1.00),
                 way(
                     "PhysicsFS + CRC", [] { return PhysfsInflateWhole(true); }, 1.00)});

  bench::AddRow(
      rows, "S5",
      "libvorbisfile: 40 random seeks, " + std::to_string(music.size() >> 10) +
          " KiB deflated entry",
      "seek", kVorbisSeeks,
      {way("veskfs", [] { return VorbisSeeks("music:deflated.ogg"); }),
       way(
           "stored entry", [] { return VorbisSeeks("music:stored.ogg"); }, 1.5),
       // A reader that goes everywhere in a deflated entry inflates
       // it whole at least once: the floor.
       way(
           "stored + inflate",
           [size = music.size()] {
             return ReadWhole("music:deflated.ogg") == size ? VorbisSeeks("music:stored.ogg") : 0;
           },
           1.10)});

  bench::Measure(rows, options.filter, options.repetitions, options.minSeconds);
  bench::PrintRatios(rows, options.filter, true);
  PHYSFS_deinit();
  for (const char* name : {"plain:", "stored:", "deflated:", "large:", "music:"})
    veskFSUnmountPath(name);
  fs::remove_all(root);
  return 0;
}
