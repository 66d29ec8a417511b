// Small writers of the flat archive formats for tests: each archive made
// from a list of files, in memory, with every field where the format puts
// it, so that a test can damage the one it wants.
#ifndef VESKFS_TESTS_SUPPORT_STORED_WRITER_H
#define VESKFS_TESTS_SUPPORT_STORED_WRITER_H

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace veskfs::test {

struct StoredMember {
  std::string name;  // the bytes the table holds ('/' between parts where the format has them)
  std::string data;
};
using StoredMembers = std::vector<StoredMember>;

// Quake's PAK: the table after the data.
std::string MakePak(const StoredMembers& members);
// Doom's WAD: the lumps' data, then the table.
std::string MakeWad(const StoredMembers& members, bool iwad = false);
// Build's GRP: the table, then the data.
std::string MakeGrp(const StoredMembers& members);
// Descent's HOG: record, data, record, data.
std::string MakeHog(const StoredMembers& members);
// Descent's MVL: the table, then the data.
std::string MakeMvl(const StoredMembers& members);
// SLB: the header, the data, then the table; '/' in a name written as '\'.
std::string MakeSlb(const StoredMembers& members);
// Gothic's VDF: the header, the catalogue of the tree the names make (the
// top's records first, each directory's records in one run after them), then
// the data. timestamp is an MS-DOS date (high half) and time (low half).
std::string MakeVdf(const StoredMembers& members, uint32_t timestamp = 0x5A2B6000u);

// Where the fields are, for tests that damage them.
constexpr size_t kVdfHeaderBytes = 296;
constexpr size_t kVdfRecordBytes = 80;

// One format, for tests that run the same cases through every one.
struct StoredFormat {
  const char* name;       // as the tool prints it
  const char* extension;  // the one PhysicsFS looks for first
  std::string (*make)(const StoredMembers& members);
  size_t maxName;    // the longest name the table holds, in bytes
  bool directories;  // whether names may have '/' between parts
};
extern const std::vector<StoredFormat> kStoredFormats;

// The files of the sample archive of a format, as the build writes it
// (make_stored_fixtures): text, an empty file, bytes of every value, a file
// of 200 KB, in directories where the format has them; for WAD two maps,
// each a marker and lumps of the same names.
StoredMembers SampleMembers(const StoredFormat& format);
// The bytes of the sample archive of format that the build wrote into dir
// (a test's VESKFS_STORED_FIXTURE_DIR); empty when there is none.
std::string ReadSample(const std::string& dir, const StoredFormat& format);

}  // namespace veskfs::test

#endif  // VESKFS_TESTS_SUPPORT_STORED_WRITER_H
