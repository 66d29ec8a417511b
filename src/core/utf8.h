// The one UTF-8 <-> UTF-16 codec of the library, used on every OS.
//
// Text that is not valid (a byte that does not start a valid, shortest-form
// UTF-8 sequence: overlong forms, encoded surrogates, code points past
// U+10FFFF, a sequence cut short; or a lone UTF-16 surrogate) is treated by one
// of two rules, which the caller names:
// - kRefuse: the whole text does not convert. Two different texts must never
//   give one name, as they would if each invalid piece became U+FFFD.
// - kKeepBytes: the conversion is lossless for bytes. Each invalid byte
//   becomes the lone surrogate U+DC00 + byte (U+DC80..U+DCFF), which turns back
//   into that byte; any other lone surrogate stands for no byte and refuses
//   the text. Names that are bytes rather than text (POSIX) keep every byte so.
#ifndef VESKFS_CORE_UTF8_H
#define VESKFS_CORE_UTF8_H

#include <cstddef>
#include <cstdint>
#include <string_view>

namespace veskfs {

enum class NotText { kRefuse, kKeepBytes };

// Decodes the one sequence at s[0..n) (n > 0): its length, *codePoint set;
// 0 when the bytes do not start a valid, shortest-form sequence.
size_t DecodeUtf8(const unsigned char* s, size_t n, uint32_t* codePoint);
// Writes the UTF-8 of codePoint (a Unicode scalar value, or a lone surrogate
// where the caller means one) into out[0..4): its length, 1 to 4.
size_t EncodeUtf8(uint32_t codePoint, unsigned char* out);
// True when text is well-formed UTF-8 (shortest forms, no surrogates).
bool IsUtf8(std::string_view text);

// The two halves of a code point past U+FFFF, and the code point of a pair.
inline void SplitSurrogates(uint32_t codePoint, char16_t* high, char16_t* low) {
  *high = static_cast<char16_t>(0xD800 + ((codePoint - 0x10000) >> 10));
  *low = static_cast<char16_t>(0xDC00 + ((codePoint - 0x10000) & 0x3FF));
}
inline bool IsSurrogatePair(char16_t high, char16_t low) {
  return high >= 0xD800 && high <= 0xDBFF && low >= 0xDC00 && low <= 0xDFFF;
}
inline uint32_t JoinSurrogates(char16_t high, char16_t low) {
  return 0x10000 + ((static_cast<uint32_t>(high) - 0xD800) << 10) +
         (static_cast<uint32_t>(low) - 0xDC00);
}

// UTF-8 of `bytes` bytes (no terminator; a NUL converts like any character) to
// UTF-16. With room 0 (dst may be null), the units needed; otherwise the units
// written into dst. 0 when the text is empty, refused by the rule, or needs
// more than room units (dst then holds nothing meaningful). A UTF-8 byte gives
// at most one unit: a room of `bytes` units is always enough.
size_t Utf8ToUtf16(const char* src, size_t bytes, char16_t* dst, size_t room, NotText rule);
// UTF-16 to UTF-8, by the same conventions. A unit gives at most three bytes.
size_t Utf16ToUtf8(const char16_t* src, size_t units, char* dst, size_t room, NotText rule);

}  // namespace veskfs

#endif  // VESKFS_CORE_UTF8_H
