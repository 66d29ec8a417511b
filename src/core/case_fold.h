// Unicode simple case folding, the same on every OS: the fold that decides
// which names are alike for a case-insensitive lookup.
#ifndef VESKFS_CORE_CASE_FOLD_H
#define VESKFS_CORE_CASE_FOLD_H

#include <string>
#include <string_view>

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

}  // namespace veskfs

#endif  // VESKFS_CORE_CASE_FOLD_H
