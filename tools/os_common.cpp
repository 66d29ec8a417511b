/*
 * Orders and compares identities by the same three fields, so a std::set of them turns away
 * exactly the repeats.
 */
#include <tuple>

#include "os.h"

namespace vesk {

bool FileIdentity::operator<(const FileIdentity& other) const {
  return std::tie(device, high, low) < std::tie(other.device, other.high, other.low);
}

bool FileIdentity::operator==(const FileIdentity& other) const {
  return device == other.device && high == other.high && low == other.low;
}

}  // namespace vesk
