// FoldCase: the generated table against the Unicode Character Database's own
// CaseFolding.txt, read at test time, and the cases that tell simple folding
// from the C library's lower(upper(c)).
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "core/case_fold.h"

namespace veskfs::test {
namespace {

constexpr char32_t kCodePoints = 0x110000;

std::string Hex(char32_t codePoint) {
  char text[16];
  std::snprintf(text, sizeof text, "U+%04X", static_cast<unsigned>(codePoint));
  return text;
}

// CaseFolding.txt as a fold of every code point (statuses C and S), and the
// version its first line names.
struct FileFolds {
  std::string version;
  std::vector<char32_t> fold;  // kCodePoints entries
  size_t entries = 0;
};

bool ReadFolds(std::ifstream& in, FileFolds& out) {
  out.fold.resize(kCodePoints);
  for (char32_t c = 0; c < kCodePoints; ++c) out.fold[c] = c;
  std::string line;
  while (std::getline(in, line)) {
    const std::string prefix = "# CaseFolding-";
    if (out.version.empty() && line.compare(0, prefix.size(), prefix) == 0) {
      const size_t end = line.find(".txt", prefix.size());
      if (end != std::string::npos) out.version = line.substr(prefix.size(), end - prefix.size());
    }
    line = line.substr(0, line.find('#'));
    std::istringstream fields(line);
    std::string code, status, mapping;
    if (!std::getline(fields, code, ';') || !std::getline(fields, status, ';') ||
        !std::getline(fields, mapping, ';'))
      continue;
    std::istringstream statusText(status);
    statusText >> status;
    if (status != "C" && status != "S") continue;
    const unsigned long from = std::stoul(code, nullptr, 16);
    std::istringstream mappingText(mapping);
    std::string to, more;
    mappingText >> to >> more;
    if (from >= kCodePoints || to.empty() || !more.empty()) return false;
    out.fold[from] = static_cast<char32_t>(std::stoul(to, nullptr, 16));
    ++out.entries;
  }
  return true;
}

TEST(FoldCase, TheTableIsCaseFoldingTxt) {
  std::ifstream in(VESKFS_CASE_FOLDING_FILE);
  if (!in)
    GTEST_SKIP() << VESKFS_CASE_FOLDING_FILE
                 << " is absent (Debian: unicode-data; or configure with "
                    "-DVESKFS_CASE_FOLDING_FILE=PATH)";
  FileFolds file;
  ASSERT_TRUE(ReadFolds(in, file)) << "a C or S entry that is not one code point to one";
  ASSERT_EQ(file.version, CaseFoldVersion())
      << "the table is of another Unicode version: run scripts/gen-case-fold";
  ASSERT_GT(file.entries, 1000u);
  size_t wrong = 0;
  for (char32_t c = 0; c < kCodePoints; ++c) {
    if (FoldCase(c) == file.fold[c]) continue;
    if (++wrong <= 10)
      ADD_FAILURE() << Hex(c) << " folds to " << Hex(FoldCase(c)) << ", the file says "
                    << Hex(file.fold[c]);
  }
  EXPECT_EQ(wrong, 0u);
}

TEST(FoldCase, Cases) {
  const struct {
    char32_t from;
    char32_t to;
    const char* what;
  } cases[] = {
      {U'A', U'a', "ASCII upper case"},
      {U'Z', U'z', "ASCII upper case"},
      {U'a', U'a', "ASCII lower case"},
      {U'@', U'@', "before A"},
      {U'[', U'[', "after Z"},
      {U'0', U'0', "a digit"},
      {0, 0, "NUL"},
      {0x0130, 0x0130, "LATIN CAPITAL I WITH DOT ABOVE: only a full or Turkic fold"},
      {0x0131, 0x0131, "LATIN SMALL DOTLESS I: no fold at all"},
      {0x0049, 0x0069, "I folds to i, never to dotless i"},
      {0x00DF, 0x00DF, "SHARP S: its fold to ss is full, not simple"},
      {0x1E9E, 0x00DF, "CAPITAL SHARP S: simple fold to sharp s"},
      {0x00C9, 0x00E9, "E WITH ACUTE"},
      {0x00B5, 0x03BC, "MICRO SIGN folds to mu"},
      {0x212A, 0x006B, "KELVIN SIGN"},
      {0x03A3, 0x03C3, "CAPITAL SIGMA"},
      {0x03C2, 0x03C3, "FINAL SIGMA folds to sigma"},
      {0x03C3, 0x03C3, "SMALL SIGMA"},
      {0x0416, 0x0436, "CYRILLIC ZHE"},
      {0x13A0, 0x13A0, "CHEROKEE A: Cherokee folds to its capitals"},
      {0xAB70, 0x13A0, "CHEROKEE SMALL A"},
      {0x13F8, 0x13F0, "CHEROKEE SMALL YE"},
      {0x10400, 0x10428, "DESERET CAPITAL LONG I, beyond 16 bits"},
      {0x10428, 0x10428, "DESERET SMALL LONG I"},
      {0x1E900, 0x1E922, "ADLAM CAPITAL ALIF, the last block that folds"},
      {0x1E921, 0x1E943, "ADLAM CAPITAL SHA, the highest code point that folds"},
      {0xD800, 0xD800, "a high surrogate"},
      {0xDC00, 0xDC00, "a low surrogate"},
      {0xDFFF, 0xDFFF, "the last surrogate"},
      {0x0378, 0x0378, "unassigned"},
      {0x1E94C, 0x1E94C, "unassigned, past the table"},
      {0xFFFF, 0xFFFF, "a noncharacter"},
      {0x10FFFF, 0x10FFFF, "the last code point"},
      {0x110000, 0x110000, "past the last code point"},
      {0xFFFFFFFF, 0xFFFFFFFF, "the largest value"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(Hex(c.from) + ": " + c.what);
    EXPECT_EQ(Hex(FoldCase(c.from)), Hex(c.to));
  }
}

// Names: decoded by the library itself, so that every OS folds them alike
// (archives' names are folded everywhere).
TEST(FoldName, NamesThatDifferOnlyByCaseFoldAlike) {
  const struct {
    const char* a;
    const char* b;
    bool alike;
  } cases[] = {
      {"levels", "LEVELS", true},
      {"Map1.TXT", "map1.txt", true},
      {"\xC3\x89t\xC3\xA9", "\xC3\xA9T\xC3\x89", true},                // Été, éTÉ
      {"\xCE\xA3\xCE\xB1\xCF\x82", "\xCF\x83\xCE\x91\xCE\xA3", true},  // Σας, σΑΣ: final sigma
      {"\xE2\x84\xAA", "k", true},                                     // KELVIN SIGN
      {"\xD0\x96", "\xD0\xB6", true},                                  // Ж, ж
      {"\xF0\x90\x90\x80", "\xF0\x90\x90\xA8", true},  // Deseret 𐐀, 𐐨 (beyond 16 bits)
      {"a", "b", false},
      {"stra\xC3\x9F"
       "e",
       "STRASSE", false},                  // simple folding: ß stays one letter
      {"\xE1\xBA\x9E", "\xC3\x9F", true},  // capital sharp s, sharp s
      {"\xC4\xB0", "i", false},            // capital I with dot: only a Turkic fold
      {"\xC4\xB0", "I", false},
      {"\xC4\xB1", "i", false},  // dotless i: no fold at all
      {"\xC4\xB1", "I", false},
      {"\xC4\xB0", "\xC4\xB1", false},
      {"\xE1\x8E\xA0", "\xEA\xAD\xB0", true},  // Cherokee A, small a
      {"levels", "levels2", false},
      {"\xFF", "\xFF", true},  // not UTF-8: the byte stands for itself
      {"\xFF", "\xFE", false},
      {"\xC3", "\xC3\xA3", false},
      {"\xFF"
       "a",
       "\xFF"
       "A",
       true},
      {"\xC3\x89", "\xC3\xA9", true},  // É, é
      {"\xC1\x81", "a", false},        // an overlong A is two bytes
      {"\xC1\x81", "\xC1\x81", true},
      {"\xE2\x84", "k", false},                         // a cut KELVIN SIGN
      {"\xED\xA0\x80", "\xED\xA0\x81", false},          // surrogates spelt in UTF-8: bytes
      {"\xF4\x90\x80\x80", "\xF4\x90\x80\x81", false},  // past U+10FFFF: bytes
      {"\xF8\x88\x80\x80\x80", "\xF8\x88\x80\x80\x81", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.a) + " / " + c.b);
    EXPECT_EQ(FoldName(c.a) == FoldName(c.b), c.alike);
  }
}

}  // namespace
}  // namespace veskfs::test
