/*
 * Turns an entry's type, time and name into the text that stat, ls and tree print. LongLine joins
 * the other functions' results into one line. Shown depends on a flag shared by the whole program,
 * so QuoteNames has to be called before the first name is shown.
 */
#include "entry_text.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

namespace vesk {

// A type that could not be found out also ends up as "other"; StatCommand tests for a missing
// entry before it gets here.
const char* TypeName(int32_t type) {
  switch (type) {
    case VESKFS_TYPE_FILE:
      return "file";
    case VESKFS_TYPE_DIRECTORY:
      return "directory";
    default:
      return "other";
  }
}

// The date is
// reckoned here (days to a civil date, the proleptic Gregorian calendar), the
// same on every OS and for times before 1970.
std::string IsoTime(int64_t seconds) {
  int64_t days = seconds / 86400;
  int64_t rest = seconds % 86400;
  // Division rounds toward zero, so a time before 1970 leaves a negative rest. For -1 this makes
  // day -1 and second 86399: 1969-12-31T23:59:59Z.
  if (rest < 0) {
    rest += 86400;
    --days;
  }
  // Counting years from 1 March puts the leap day at the very end of a year.
  days += 719468;  // from 0000-03-01
  // An era is 400 years, 146097 days; the shift makes negative days round down.
  const int64_t era = (days >= 0 ? days : days - 146096) / 146097;
  const int64_t dayOfEra = days - era * 146097;
  const int64_t yearOfEra =
      (dayOfEra - dayOfEra / 1460 + dayOfEra / 36524 - dayOfEra / 146096) / 365;
  const int64_t dayOfYear = dayOfEra - (365 * yearOfEra + yearOfEra / 4 - yearOfEra / 100);
  // Five months from March on always take 153 days.
  const int64_t monthFromMarch = (5 * dayOfYear + 2) / 153;
  const int64_t day = dayOfYear - (153 * monthFromMarch + 2) / 5 + 1;
  const int64_t month = monthFromMarch < 10 ? monthFromMarch + 3 : monthFromMarch - 9;
  // January and February close the March year, so they belong to the next calendar year.
  const int64_t year = yearOfEra + era * 400 + (month <= 2 ? 1 : 0);
  char text[64];
  std::snprintf(text, sizeof text, "%04lld-%02lld-%02lldT%02lld:%02lld:%02lldZ",
                static_cast<long long>(year), static_cast<long long>(month),
                static_cast<long long>(day), static_cast<long long>(rest / 3600),
                static_cast<long long>(rest / 60 % 60), static_cast<long long>(rest % 60));
  return text;
}

namespace {

bool quoteNames = false;

// Taking an unsigned char keeps UTF-8 bytes above 0x7f from looking negative and so below 0x20.
bool IsControl(unsigned char c) {
  return c < 0x20 || c == 0x7f;
}

}  // namespace

void QuoteNames(bool quote) {
  quoteNames = quote;
}

std::string Shown(const std::string& name) {
  if (!quoteNames || std::none_of(name.begin(), name.end(), [](char c) { return IsControl(c); }))
    return name;
  // Runs of other bytes in '...' (a ' in them as '\''), each control byte as
  // $'\n' or $'\ooo'.
  std::string text;
  bool open = false;
  for (const char c : name) {
    const unsigned char byte = static_cast<unsigned char>(c);
    if (IsControl(byte)) {
      if (open) text += '\'';
      open = false;
      static const char kNamed[] = "\a\b\t\n\v\f\r";
      const char* named = std::strchr(kNamed, c);
      char escape[8];
      // strchr also finds the terminator, so a zero byte is kept out and written as \000.
      if (c != '\0' && named != nullptr) {
        std::snprintf(escape, sizeof escape, "$'\\%c'", "abtnvfr"[named - kNamed]);
      } else {
        std::snprintf(escape, sizeof escape, "$'\\%03o'", byte);
      }
      text += escape;
      continue;
    }
    if (!open) text += '\'';
    open = true;
    if (c == '\'') {
      // Closes the quotes, adds an escaped one and reopens them, so open stays true.
      text += "'\\''";
    } else {
      text += c;
    }
  }
  if (open) text += '\'';
  return text;
}

std::string LongLine(const veskfsInfo& info, const std::string& name, const std::string& target) {
  char head[64];
  std::snprintf(head, sizeof head, "%-9s %10lld ", TypeName(info.type),
                static_cast<long long>(info.size));
  return head + IsoTime(info.modified) + " " + Shown(name) +
         (target.empty() ? "" : " -> " + Shown(target));
}

}  // namespace vesk
