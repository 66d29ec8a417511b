// Unicode simple case folding, the same on every OS: the fold that decides
// which names are alike for a case-insensitive lookup.
#ifndef VESKFS_CORE_CASE_FOLD_H
#define VESKFS_CORE_CASE_FOLD_H

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "core/utf8.h"

namespace veskfs {

// The simple case fold of one code point: the mapping of status C or S in the
// Unicode Character Database's CaseFolding.txt, of the version CaseFoldVersion
// names. Every other value (a code point without one, a surrogate, anything
// past U+10FFFF) comes back as it is. Full foldings are not made (U+00DF stays
// itself, not "ss"), nor Turkic ones (U+0130 and U+0131 fold to themselves).
char32_t FoldCase(char32_t codePoint);

// The Unicode version of the table FoldCase reads ("15.0.0").
const char* CaseFoldVersion();

// The case fold of a UTF-8 name, one code point a unit: two names that fold
// alike name one entry for a case-insensitive lookup. The name is decoded here,
// not by the OS, so that every build folds it alike: a byte that does not
// start a whole, shortest-form sequence of a code point stands for itself (as
// U+DC00 plus the byte, a value no sequence decodes to).
std::u32string FoldName(std::string_view name);

// Tells visit each unit of FoldName(name) in turn, without making the string.
template <typename Visit>
void ForEachFolded(std::string_view name, Visit visit) {
  const auto* bytes = reinterpret_cast<const unsigned char*>(name.data());
  for (size_t i = 0; i < name.size();) {
    uint32_t codePoint = bytes[i];
    size_t length = 1;
    // A byte that starts no valid sequence stands for itself, as the codec's
    // kKeepBytes rule writes it, so that two such names never fold alike.
    if (codePoint >= 0x80) {
      length = DecodeUtf8(bytes + i, name.size() - i, &codePoint);
      if (length == 0) {
        codePoint = 0xDC00 + bytes[i];
        length = 1;
      }
    }
    visit(FoldCase(codePoint));
    i += length;
  }
}

}  // namespace veskfs

#endif  // VESKFS_CORE_CASE_FOLD_H
