/*
 * Merges several listings into one vector of copied entries, then walks it with a cursor. Add and
 * AddDirectory append only names that FirstMeeting lets through, so the order of those calls
 * decides which root's entry a shared name stands for. MoveNext must succeed before the getters
 * can answer, and they read the stored copy without asking a root again.
 */
#include "mount/union_enum.h"

#include <cstring>
#include <memory>

#include "core/error.h"
#include "fs/name_array.h"
#include "mount/case_lookup.h"

namespace veskfs {

bool UnionEnum::FirstMeeting(std::string_view name) {
  // With folding on, "Readme" followed by "README" folds to one key, so the second insert fails
  // and the entry is dropped.
  return foldCase_ ? seenFolded_.insert(FoldName(name)).second : seen_.emplace(name).second;
}

void UnionEnum::Add(IFileEnum& entries, bool readOnly) {
  while (entries.MoveNext()) {
    char* raw = nullptr;
    if (!entries.GetName(&raw)) continue;
    std::unique_ptr<char[]> name(raw);
    const std::string_view text(name.get());
    if (!FirstMeeting(text)) continue;
    Entry entry{PathString(text), entries.IsDirectory(), false, FileInfo()};
    // An entry whose metadata cannot be read is still listed; only GetInfo then fails for it, with
    // kIo.
    entry.hasInfo = entries.GetInfo(&entry.info);
    if (entry.hasInfo && readOnly) entry.info.flags |= kInfoReadOnly;
    entries_.push_back(std::move(entry));
  }
}

void UnionEnum::AddDirectory(std::string_view name, const FileInfo& info) {
  if (FirstMeeting(name)) entries_.push_back(Entry{PathString(name), true, true, info});
}

bool UnionEnum::MoveNext() {
  if (!started_) {
    started_ = true;
    at_ = 0;
  } else if (at_ < entries_.size()) {
    // Stops at the size: with two entries at_ goes 0, 1, 2 and stays there, so further calls keep
    // returning false.
    ++at_;
  }
  return at_ < entries_.size();
}

void UnionEnum::Reset() {
  started_ = false;
  at_ = 0;
}

// Outside an entry there is no such entry to name, as in a system-path listing.
bool UnionEnum::GetName(char** name) {
  if (name == nullptr) return Fail(ErrorCode::kBadArgument, false);
  if (!Positioned()) return Fail(ErrorCode::kNotFound, false);
  *name = NewNameArray(entries_[at_].name.c_str(), entries_[at_].name.size());
  return true;
}

bool UnionEnum::GetFullName(char** name) {
  if (name == nullptr) return Fail(ErrorCode::kBadArgument, false);
  if (!Positioned()) return Fail(ErrorCode::kNotFound, false);
  const Entry& entry = entries_[at_];
  *name = NewFullNameArray(fullPrefix_, entry.name, entry.directory);
  return true;
}

bool UnionEnum::IsDirectory() {
  return Positioned() && entries_[at_].directory;
}

bool UnionEnum::GetInfo(FileInfo* info) {
  if (info == nullptr) return Fail(ErrorCode::kBadArgument, false);
  if (!Positioned()) return Fail(ErrorCode::kNotFound, false);
  if (!entries_[at_].hasInfo) return Fail(ErrorCode::kIo, false);
  *info = entries_[at_].info;
  return true;
}

}  // namespace veskfs
