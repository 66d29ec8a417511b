/*
 * Converts between UTF-8 and UTF-16 one code point at a time, and checks UTF-8 on the way.
 * DecodeUtf8 is the single judge of what is valid: IsUtf8 and Utf8ToUtf16 both step by the length
 * it returns and treat 0 as invalid. The two converters share one loop for measuring and writing,
 * so a call with room 0 counts exactly what a second call with enough room writes.
 */
#include "core/utf8.h"

#include <cstring>

namespace veskfs {

size_t DecodeUtf8(const unsigned char* s, size_t n, uint32_t* codePoint) {
  const unsigned char lead = s[0];
  size_t length;
  uint32_t value;
  uint32_t least;
  if (lead < 0x80) {
    *codePoint = lead;
    return 1;
  } else if ((lead & 0xE0) == 0xC0) {
    length = 2, value = lead & 0x1Fu, least = 0x80;
  } else if ((lead & 0xF0) == 0xE0) {
    length = 3, value = lead & 0x0Fu, least = 0x800;
  } else if ((lead & 0xF8) == 0xF0) {
    length = 4, value = lead & 0x07u, least = 0x10000;
  } else {
    return 0;
  }
  // Checked before the loop reads on, so a sequence cut short never causes a read past n.
  if (length > n) return 0;
  for (size_t i = 1; i < length; ++i) {
    if ((s[i] & 0xC0) != 0x80) return 0;
    value = (value << 6) | (s[i] & 0x3Fu);
  }
  // The bit patterns alone let wrong forms through: C0 80 gives 0, below the least 0x80 for two
  // bytes, and ED A0 80 gives 0xD800, a surrogate.
  if (value < least || value > 0x10FFFF || (value >= 0xD800 && value <= 0xDFFF)) return 0;
  *codePoint = value;
  return length;
}

bool IsUtf8(std::string_view text) {
  const auto* s = reinterpret_cast<const unsigned char*>(text.data());
  const size_t n = text.size();
  for (size_t i = 0; i < n;) {
    uint32_t codePoint;
    const size_t length = DecodeUtf8(s + i, n - i, &codePoint);
    // A length of 0 must end the loop, which would otherwise stand still. Empty text never enters
    // it and counts as valid.
    if (length == 0) return false;
    i += length;
  }
  return true;
}

size_t EncodeUtf8(uint32_t codePoint, unsigned char* out) {
  if (codePoint < 0x80) {
    out[0] = static_cast<unsigned char>(codePoint);
    return 1;
  }
  if (codePoint < 0x800) {
    out[0] = static_cast<unsigned char>(0xC0 | (codePoint >> 6));
    out[1] = static_cast<unsigned char>(0x80 | (codePoint & 0x3F));
    return 2;
  }
  // Three bytes carry 4, 6 and 6 bits: U+20AC becomes E2 82 AC. Surrogates are not refused here;
  // callers sort them out first.
  if (codePoint < 0x10000) {
    out[0] = static_cast<unsigned char>(0xE0 | (codePoint >> 12));
    out[1] = static_cast<unsigned char>(0x80 | ((codePoint >> 6) & 0x3F));
    out[2] = static_cast<unsigned char>(0x80 | (codePoint & 0x3F));
    return 3;
  }
  out[0] = static_cast<unsigned char>(0xF0 | (codePoint >> 18));
  out[1] = static_cast<unsigned char>(0x80 | ((codePoint >> 12) & 0x3F));
  out[2] = static_cast<unsigned char>(0x80 | ((codePoint >> 6) & 0x3F));
  out[3] = static_cast<unsigned char>(0x80 | (codePoint & 0x3F));
  return 4;
}

size_t Utf8ToUtf16(const char* src, size_t bytes, char16_t* dst, size_t room, NotText rule) {
  if (src == nullptr || bytes == 0) return 0;
  const auto* s = reinterpret_cast<const unsigned char*>(src);
  size_t out = 0;
  size_t i = 0;
  // Most path text is ASCII: one byte, one unit. While the room cannot run out,
  // the leading ASCII run is copied without a check per byte.
  if (room == 0) {
    while (i < bytes && s[i] < 0x80) ++i;
    out = i;
  } else if (room >= bytes) {
    for (; i < bytes && s[i] < 0x80; ++i) dst[i] = s[i];
    out = i;
  }
  // Goes on from the first byte that is not ASCII, or from the start when room is smaller than
  // bytes and each write needs its check.
  while (i < bytes) {
    char16_t units[2];
    size_t count = 1;
    size_t length = 1;
    uint32_t codePoint = s[i];
    if (codePoint >= 0x80) length = DecodeUtf8(s + i, bytes - i, &codePoint);
    if (length == 0) {
      if (rule == NotText::kRefuse) return 0;
      // Only bytes from 0x80 up can fail to decode, so FF becomes U+DCFF and nothing falls below
      // U+DC80. One byte is consumed, and the next is tried as a fresh start.
      units[0] = static_cast<char16_t>(0xDC00 + s[i]);  // an undecodable byte
      length = 1;
    } else if (codePoint >= 0x10000) {
      SplitSurrogates(codePoint, &units[0], &units[1]);
      count = 2;
    } else {
      units[0] = static_cast<char16_t>(codePoint);
    }
    if (room != 0) {
      // Tested for the whole code point, so a surrogate pair is never half written.
      if (out + count > room) return 0;
      for (size_t k = 0; k < count; ++k) dst[out + k] = units[k];
    }
    out += count;
    i += length;
  }
  return out;
}

size_t Utf16ToUtf8(const char16_t* src, size_t units, char* dst, size_t room, NotText rule) {
  if (src == nullptr || units == 0) return 0;
  size_t out = 0;
  for (size_t i = 0; i < units; ++i) {
    const uint32_t unit = src[i];
    unsigned char bytes[4];
    size_t count;
    if (unit < 0xD800 || unit > 0xDFFF) {
      count = EncodeUtf8(unit, bytes);
    } else if (i + 1 < units && IsSurrogatePair(src[i], src[i + 1])) {
      // D83D DE00 joins to 0x10000 + 0xF400 + 0x200 = U+1F600, written as four bytes.
      count = EncodeUtf8(JoinSurrogates(src[i], src[i + 1]), bytes);
      // Skips the low half, which would otherwise be met again as a lone surrogate.
      ++i;
    } else if (rule == NotText::kKeepBytes && unit >= 0xDC80 && unit <= 0xDCFF) {
      bytes[0] = static_cast<unsigned char>(unit - 0xDC00);  // the byte it stood for
      count = 1;
    } else {
      // Any other lone surrogate is not text and stands for no byte: the text
      // does not convert, rather than naming what another text names.
      return 0;
    }
    if (room != 0) {
      if (out + count > room) return 0;
      std::memcpy(dst + out, bytes, count);
    }
    out += count;
  }
  return out;
}

}  // namespace veskfs
