/*
 * Converts the three kinds of recorded identifier into UTF-8 names and decides which names the
 * index may keep. Each Make function clears out first, so one buffer can serve many records. A
 * name made here still has to pass IsIsoNameRefused.
 */
#include "fs/iso9660/iso_name.h"

#include <cstdint>

#include "core/path.h"
#include "core/utf8.h"

namespace veskfs {
namespace {

void AppendCodePoint(uint32_t codePoint, PathString& out) {
  unsigned char bytes[4];
  const size_t count = EncodeUtf8(codePoint, bytes);
  out.append(reinterpret_cast<const char*>(bytes), count);
}

// Latin-1 is the first 256 code points.
void AppendLatin1(std::string_view text, PathString& out) {
  for (const char c : text) {
    const auto byte = static_cast<unsigned char>(c);
    if (byte < 0x80) {
      out.push_back(c);
    } else {
      AppendCodePoint(byte, out);
    }
  }
}

// Takes off ";" and the digits of a version, then a '.' left at the end.
void DropVersion(PathString& name) {
  const size_t semicolon = name.rfind(';');
  // A ';' with anything but digits after it is part of the name: "A;B" stays whole, while
  // "A.TXT;12" becomes "A.TXT".
  if (semicolon != PathString::npos &&
      name.find_first_not_of("0123456789", semicolon + 1) == PathString::npos)
    name.resize(semicolon);
  // Done after the version is gone, since "README.;1" ends in '.' only then. A lone "." is kept
  // here and refused later.
  if (name.size() > 1 && name.back() == '.') name.pop_back();
}

}  // namespace

bool MakeIsoPlainName(std::string_view identifier, PathString& out) {
  out.clear();
  AppendLatin1(identifier, out);
  DropVersion(out);
  return true;
}

bool MakeIsoJolietName(std::string_view identifier, PathString& out) {
  out.clear();
  if (identifier.size() % 2 != 0) return false;
  const auto* p = reinterpret_cast<const unsigned char*>(identifier.data());
  const size_t units = identifier.size() / 2;
  for (size_t i = 0; i < units; ++i) {
    const auto unit = static_cast<char16_t>(p[2 * i] << 8 | p[2 * i + 1]);
    uint32_t codePoint = unit;
    if (unit >= 0xD800 && unit <= 0xDFFF) {
      // A unit with none after it is paired with 0, which is no low surrogate, so the name fails
      // without reading past the end. The bytes D8 3D DE 00 join into U+1F600.
      const auto low = static_cast<char16_t>(i + 1 < units ? p[2 * i + 2] << 8 | p[2 * i + 3] : 0);
      if (!IsSurrogatePair(unit, low)) return false;
      codePoint = JoinSurrogates(unit, low);
      ++i;
    }
    AppendCodePoint(codePoint, out);
  }
  DropVersion(out);
  return true;
}

bool MakeIsoRockRidgeName(std::string_view text, PathString& out) {
  out.clear();
  if (IsUtf8(text)) {
    out.assign(text.data(), text.size());
  } else {
    AppendLatin1(text, out);
  }
  return true;
}

bool IsIsoNameRefused(std::string_view name, bool top) {
  if (name.empty() || name.size() > kMaxIsoNameBytes || IsDotOrDotDot(name)) return true;
  // The length is given because the NUL would otherwise end the set at two characters.
  if (name.find_first_of(std::string_view("/\\\0", 3)) != std::string_view::npos) return true;
  if (!top) return false;
  const char c = name[0];
  const bool letter = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
  return name.back() == ':' || (name.size() >= 2 && letter && name[1] == ':');
}

}  // namespace veskfs
