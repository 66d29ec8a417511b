/*
 * Builds archives in memory, one function per format, from a list of named members, and supplies
 * the sample members and the table of formats that callers loop over. PAK, WAD and SLB gather data
 * and table side by side, so a member's offset is the header's size plus the data gathered so far.
 * VDF lays out its directory tree first and fills in the offsets afterwards. A name or size that
 * does not fit its field throws instead of being cut.
 */
#include "support/stored_writer.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <stdexcept>

#include "support/zip_writer.h"

namespace veskfs::test {
namespace {

// name in a field of width bytes, padded with pad.
void PutName(std::string& out, const std::string& name, size_t width, char pad = '\0') {
  // A name of exactly width bytes is accepted and gets no padding, so such a field has no
  // terminator.
  if (name.size() > width) throw std::invalid_argument("name too long for its field: " + name);
  out += name;
  out.append(width - name.size(), pad);
}

// Guards offsets and counts as well as sizes: 4294967295 passes, one more throws instead of
// wrapping to 0.
uint32_t Size32(size_t size) {
  if (size > UINT32_MAX) throw std::invalid_argument("too large for the format");
  return static_cast<uint32_t>(size);
}

// The GRP and MVL shape: signature, count, records of (name, size), data.
std::string MakePacked(const StoredMembers& members, const std::string& signature, size_t nameBytes,
                       char pad) {
  // No offsets are stored, so the data must follow in the order of the records, for a reader to
  // add up the sizes. Five members in a GRP put the first byte of data at 12 + 4 + 5 * 16 = 96.
  std::string out = signature;
  Put32(out, Size32(members.size()));
  for (const StoredMember& m : members) {
    PutName(out, m.name, nameBytes, pad);
    Put32(out, Size32(m.data.size()));
  }
  for (const StoredMember& m : members) out += m.data;
  return out;
}

std::string WithBackslashes(std::string name) {
  std::replace(name.begin(), name.end(), '/', '\\');
  return name;
}

// A directory of the VDF tree: its files in order, its directories by name.
struct VdfDirectory {
  std::vector<const StoredMember*> files;
  std::vector<std::string> fileNames;
  std::map<std::string, VdfDirectory> directories;
};

constexpr uint32_t kVdfDirectory = 0x80000000u;
constexpr uint32_t kVdfLast = 0x40000000u;

// Writes dir's records at their place in catalogue (records of 80 bytes,
// first at record number first), each of its directories' after all those
// written so far; *next is the first free record.
void PutVdfDirectory(const VdfDirectory& dir, uint32_t first, uint32_t* next,
                     std::vector<std::string>& records, std::vector<uint32_t>& dataOf,
                     std::vector<const StoredMember*>& order) {
  // The records of one directory must lie together, so room for each subdirectory is reserved here
  // and filled only after both loops. For the sample tree the top takes records 0 to 3, maps 4 and
  // 5, sound 6 and 7, and then maps/deep record 8.
  const size_t count = dir.directories.size() + dir.files.size();
  uint32_t at = first;
  size_t written = 0;
  std::vector<std::pair<const VdfDirectory*, uint32_t>> below;
  for (const auto& [name, sub] : dir.directories) {
    const uint32_t childFirst = *next;
    *next += static_cast<uint32_t>(sub.directories.size() + sub.files.size());
    std::string record;
    PutName(record, name, 64, ' ');
    Put32(record, childFirst);
    Put32(record, 0);
    // The last record of each directory carries the end mark; it falls on a subdirectory only when
    // there are no files after it.
    Put32(record, kVdfDirectory | (++written == count ? kVdfLast : 0));
    Put32(record, 0x10);
    records[at++] = record;
    below.push_back({&sub, childFirst});
  }
  for (size_t i = 0; i < dir.files.size(); ++i) {
    std::string record;
    PutName(record, dir.fileNames[i], 64, ' ');
    // Remembers which record belongs to which file, because the data's start is known only once
    // all records are counted.
    dataOf.push_back(at);
    order.push_back(dir.files[i]);
    Put32(record, 0);  // the data's offset, filled in later
    Put32(record, Size32(dir.files[i]->data.size()));
    Put32(record, ++written == count ? kVdfLast : 0);
    Put32(record, 0x20);
    records[at++] = record;
  }
  for (const auto& [sub, childFirst] : below) {
    PutVdfDirectory(*sub, childFirst, next, records, dataOf, order);
  }
}

}  // namespace

// The header is 4 + 4 + 4 = 12 bytes, so the first member starts at 12 and, if it holds 5 bytes,
// the second at 17. The table comes last and its size is given in bytes, 64 per member.
std::string MakePak(const StoredMembers& members) {
  std::string data;
  std::string table;
  for (const StoredMember& m : members) {
    PutName(table, m.name, 56);
    Put32(table, Size32(12 + data.size()));
    Put32(table, Size32(m.data.size()));
    data += m.data;
  }
  std::string out = "PACK";
  Put32(out, Size32(12 + data.size()));
  Put32(out, Size32(table.size()));
  return out + data + table;
}

// Unlike PAK, the header gives the number of members, not the table's bytes, and a record holds
// the name after offset and size.
std::string MakeWad(const StoredMembers& members, bool iwad) {
  std::string data;
  std::string table;
  for (const StoredMember& m : members) {
    Put32(table, Size32(12 + data.size()));
    Put32(table, Size32(m.data.size()));
    PutName(table, m.name, 8);
    data += m.data;
  }
  std::string out = iwad ? "IWAD" : "PWAD";
  Put32(out, Size32(members.size()));
  Put32(out, Size32(12 + data.size()));
  return out + data + table;
}

std::string MakeGrp(const StoredMembers& members) {
  return MakePacked(members, "KenSilverman", 12, ' ');
}

std::string MakeMvl(const StoredMembers& members) {
  return MakePacked(members, "DMVL", 13, '\0');
}

// There is no table or count: each member's data follows its own 17-byte record, so a reader finds
// the next member by skipping the size.
std::string MakeHog(const StoredMembers& members) {
  std::string out = "DHF";
  for (const StoredMember& m : members) {
    PutName(out, m.name, 13);
    Put32(out, Size32(m.data.size()));
    out += m.data;
  }
  return out;
}

std::string MakeSlb(const StoredMembers& members) {
  std::string data;
  std::string table;
  for (const StoredMember& m : members) {
    // The leading backslash takes one byte of the 64-byte name field, which leaves 63 for the
    // name.
    table.push_back('\\');
    PutName(table, WithBackslashes(m.name), 63);
    Put32(table, Size32(12 + data.size()));
    Put32(table, Size32(m.data.size()));
    data += m.data;
  }
  std::string out;
  Put32(out, 0);
  Put32(out, Size32(members.size()));
  Put32(out, Size32(12 + data.size()));
  return out + data + table;
}

std::string MakeVdf(const StoredMembers& members, uint32_t timestamp) {
  VdfDirectory top;
  size_t directories = 0;
  for (const StoredMember& m : members) {
    VdfDirectory* dir = &top;
    size_t start = 0;
    for (size_t slash = m.name.find('/'); slash != std::string::npos;
         slash = m.name.find('/', start)) {
      const std::string part = m.name.substr(start, slash - start);
      // Must be asked before the next line creates the entry, so that a directory shared by
      // several members is counted once.
      if (dir->directories.count(part) == 0) ++directories;
      dir = &dir->directories[part];
      start = slash + 1;
    }
    dir->files.push_back(&m);
    dir->fileNames.push_back(m.name.substr(start));
  }
  const size_t count = directories + members.size();
  std::vector<std::string> records(count);
  std::vector<uint32_t> dataOf;
  std::vector<const StoredMember*> order;
  uint32_t next = static_cast<uint32_t>(top.directories.size() + top.files.size());
  if (count > 0) PutVdfDirectory(top, 0, &next, records, dataOf, order);
  // Data starts after the header, 256 + 16 + 6 * 4 = 296 bytes as written below, and 80 bytes per
  // record.
  uint64_t offset = kVdfHeaderBytes + count * kVdfRecordBytes;
  std::string data;
  for (size_t i = 0; i < order.size(); ++i) {
    std::string field;
    Put32(field, Size32(offset + data.size()));
    // The offset sits right behind the 64-byte name. Data follows the order of the records, not of
    // the members.
    records[dataOf[i]].replace(64, 4, field);
    data += order[i]->data;
  }
  std::string out;
  PutName(out, "Made by the tests", 256, '\x1A');
  out += "PSVDSC_V2.00\r\n\r\n";
  Put32(out, Size32(count));
  Put32(out, Size32(members.size()));
  Put32(out, timestamp);
  Put32(out, Size32(data.size()));
  Put32(out, Size32(kVdfHeaderBytes));
  Put32(out, 0x50);
  for (const std::string& record : records) out += record;
  return out + data;
}

// The lambdas leave the second argument of MakeWad and MakeVdf at its default, since make takes
// the members alone.
const std::vector<StoredFormat> kStoredFormats = {
    {"pak", "pak", MakePak, 55, true},
    {"wad", "wad", [](const StoredMembers& m) { return MakeWad(m); }, 8, false},
    {"grp", "grp", MakeGrp, 12, false},
    {"hog", "hog", MakeHog, 12, false},
    {"mvl", "mvl", MakeMvl, 12, false},
    {"slb", "slb", MakeSlb, 62, true},
    {"vdf", "vdf", [](const StoredMembers& m) { return MakeVdf(m); }, 64, true},
};

StoredMembers SampleMembers(const StoredFormat& format) {
  std::string bytes;
  // As 37 is odd, each of the 12 blocks of 256 holds every byte value once, in an order that the
  // block's number changes.
  for (int i = 0; i < 256 * 12; ++i) bytes.push_back(static_cast<char>((i * 37) ^ (i >> 8)));
  std::string big;
  for (uint32_t i = 0, x = 12345; i < 200000; ++i) {
    // Unsigned arithmetic wraps the same way everywhere, so every build gets the same bytes. The
    // top byte is taken because the low bits of such a generator repeat quickly.
    x = x * 1103515245u + 12345u;
    big.push_back(static_cast<char>(x >> 24));
  }
  // THINGS and LINEDEFS occur twice with different data, so a name alone does not identify a
  // member here.
  if (std::string(format.name) == "wad") {
    return {{"PLAYPAL", bytes}, {"E1M1", ""},          {"THINGS", "map one things"},
            {"LINEDEFS", big},  {"E1M2", ""},          {"THINGS", "map two things"},
            {"LINEDEFS", "2"},  {"ENDOOM", "the end"}, {"EMPTY", ""}};
  }
  if (!format.directories) {
    return {{"README.TXT", "A sample archive.\n"},
            {"EMPTY.TXT", ""},
            {"PALETTE.DAT", bytes},
            {"LEVEL01.MAP", big},
            {"LEVEL02.MAP", "level two"}};
  }
  return {{"readme.txt", "A sample archive.\n"},
          {"empty.txt", ""},
          {"maps/e1m1.bsp", big},
          {"maps/deep/leaf.txt", "a leaf, two directories down"},
          {"sound/palette.dat", bytes},
          {"sound/hit.wav", "hit"}};
}

// Gives an empty string when the file cannot be opened.
std::string ReadSample(const std::string& dir, const StoredFormat& format) {
  std::ifstream in(std::filesystem::u8path(dir + "/sample." + format.extension), std::ios::binary);
  std::ostringstream content;
  content << in.rdbuf();
  return content.str();
}

}  // namespace veskfs::test
