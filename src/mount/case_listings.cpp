#include "mount/case_listings.h"

#include <algorithm>
#include <cstring>
#include <new>
#include <string>

#include "core/case_fold.h"
#include "mount/entry_kind.h"

namespace veskfs {
namespace {

// FNV-1a over the folded code points: tells most names apart before their
// folds are compared.
uint32_t HashOf(std::string_view name) {
  uint32_t hash = 2166136261u;
  ForEachFolded(name, [&hash](char32_t unit) {
    hash ^= static_cast<uint32_t>(unit);
    hash *= 16777619u;
  });
  return hash;
}

// Whether name folds to the units of folded, without making its fold.
bool FoldsTo(std::string_view name, std::u32string_view folded) {
  size_t at = 0;
  bool alike = true;
  ForEachFolded(name, [&](char32_t unit) {
    alike = alike && at < folded.size() && folded[at] == unit;
    ++at;
  });
  return alike && at == folded.size();
}

// The fold of a name, made in place for a name of usual length (a name has
// no more code points than bytes) and on the heap only for a longer one.
class Fold {
 public:
  explicit Fold(std::string_view name) {
    char32_t* out = inPlace_;
    if (name.size() > kInPlace) {
      onHeap_.resize(name.size());
      out = &onHeap_[0];
    }
    size_t units = 0;
    ForEachFolded(name, [&](char32_t unit) { out[units++] = unit; });
    units_ = std::u32string_view(out, units);
  }
  Fold(const Fold&) = delete;
  Fold& operator=(const Fold&) = delete;
  std::u32string_view units() const { return units_; }

 private:
  static constexpr size_t kInPlace = 128;
  char32_t inPlace_[kInPlace];
  std::u32string onHeap_;
  std::u32string_view units_;
};

}  // namespace

// One entry of a listing as it was read.
struct CaseListings::Entry {
  PathString name;
  uint32_t hash;
  platform::ListedKind kind;
};

// The choice a walk of the listing makes among the entries offered: of the
// names that fold like the one looked for (and are directories, where only
// one will do), the byte-wise smallest. A link, where a directory is wanted,
// is kept aside: only asking the OS where it leads now tells.
struct CaseListings::Choice {
  Choice(std::string_view name, bool directoryOnly)
      : folded(name), hash(HashOf(name)), directoryOnly(directoryOnly) {}

  void Offer(std::string_view name, uint32_t nameHash, platform::ListedKind kind) {
    if (nameHash != hash || name.empty()) return;
    if (found && name.compare(best) >= 0) return;
    if (!FoldsTo(name, folded.units())) return;
    if (directoryOnly && kind == platform::ListedKind::kOther) return;
    if (directoryOnly && kind == platform::ListedKind::kAsk) {
      links.emplace_back(name);
      return;
    }
    best.assign(name);
    found = true;
  }

  // The choice, with the links kept aside asked about in order.
  bool Make(IFileSystem& fs, const PathString& directory, PathString& chosen) {
    std::sort(links.begin(), links.end());
    for (const PathString& link : links) {
      if (found && link.compare(best) >= 0) break;
      if (KindOf(fs, (directory + link).c_str()) == EntryKind::kDirectory) {
        best = link;
        found = true;
        break;
      }
    }
    if (found) chosen = best;
    return found;
  }

  const Fold folded;
  const uint32_t hash;
  const bool directoryOnly;
  PathString best;
  bool found = false;
  std::vector<PathString> links;
};

namespace {

// A record of the store: this head, the directory's path, the offset (from
// the record's start) of each entry in the order of their hashes, then each
// entry as an EntryHead followed by its name. A lookup searches the offsets
// for the hash of the name's fold: the entries that may fold alike, the name
// as written among them. Records are packed one after another and read with
// memcpy (nothing in them is aligned).
struct RecordHead {
  uint32_t bytes;  // the whole record
  uint32_t pathBytes;
  uint32_t count;  // entries
  uint32_t live;   // 0 once a newer listing or a changed stamp replaced it
  uint32_t matchesCase;
  platform::DirectoryStamp stamp;
};
struct EntryHead {
  uint32_t hash;
  uint16_t nameBytes;
  platform::ListedKind kind;
};

// What a listing in progress holds. The visitor is called from the OS layer,
// which must not be left by an exception: running out of memory stops the
// listing, and is thrown from here.
struct Listing {
  platform::DirectoryStamp stamp{};
  std::vector<CaseListings::Entry>* entries;
  bool outOfMemory = false;
};

// Whether the directory, by one name of its listing spelt in another case and
// not listed so, finds names only as they are spelt (false where no name
// tells). A directory that ignores case (a case-folding one, a FAT or SMB
// mount) finds the other spelling.
bool MatchesCase(IFileSystem& fs, const PathString& directory,
                 const std::vector<CaseListings::Entry>& entries) {
  int tries = 0;
  for (const CaseListings::Entry& entry : entries) {
    const auto letter = std::find_if(entry.name.begin(), entry.name.end(), [](char c) {
      return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
    });
    if (letter == entry.name.end()) continue;
    if (++tries > 4) break;
    PathString other = entry.name;
    other[static_cast<size_t>(letter - entry.name.begin())] ^= 0x20;
    const bool listed = std::any_of(entries.begin(), entries.end(),
                                    [&](const CaseListings::Entry& e) { return e.name == other; });
    if (!listed) return KindOf(fs, (directory + other).c_str()) == EntryKind::kNone;
  }
  return false;
}

EntryKind KindListed(platform::ListedKind kind) {
  return kind == platform::ListedKind::kDirectory ? EntryKind::kDirectory : EntryKind::kFile;
}

}  // namespace

CaseListings::CaseListings() : store_(new unsigned char[kStoreBytes]) {}

CaseListings::Answer CaseListings::Find(IFileSystem& fs, const PathString& directory,
                                        std::string_view name, bool directoryOnly,
                                        PathString& found) {
  platform::DirectoryStamp now;
  if (!fs.StampDirectory(directory.c_str(), &now)) return Answer::kUnanswered;
  const auto wanted = [directoryOnly](EntryKind kind) {
    return kind == EntryKind::kDirectory || (kind == EntryKind::kFile && !directoryOnly);
  };
  const PathString written = directory + PathString(name);
  Choice choice(name, directoryOnly);
  AsWritten asWritten;
  if (Recall(directory, now, name, choice, &asWritten)) {
    // The listing is current: an entry it shows with its kind is there as
    // shown, and where the directory matches case, one it does not show is
    // not there. Anything else is asked.
    EntryKind kind = EntryKind::kNone;
    if (asWritten.listed && asWritten.kind != platform::ListedKind::kAsk) {
      kind = KindListed(asWritten.kind);
    } else if (asWritten.listed || !asWritten.matchesCase) {
      kind = KindOf(fs, written.c_str());
    }
    if (wanted(kind)) return Answer::kAsWritten;
  } else {
    if (wanted(KindOf(fs, written.c_str()))) return Answer::kAsWritten;
    std::vector<Entry> entries;
    Listing listing;
    listing.entries = &entries;
    const auto collect = [](const char* entry, uint32_t bytes, platform::ListedKind kind,
                            void* context) {
      auto& into = *static_cast<Listing*>(context);
      try {
        const std::string_view text(entry, bytes);
        into.entries->push_back(Entry{PathString(text), HashOf(text), kind});
        return true;
      } catch (const std::bad_alloc&) {
        into.outOfMemory = true;
        return false;
      }
    };
    if (!fs.ListDirectory(directory.c_str(), &listing.stamp, collect, &listing))
      return Answer::kUnanswered;
    if (listing.outOfMemory) throw std::bad_alloc();
    if (listing.stamp.settled)
      Remember(directory, listing.stamp, MatchesCase(fs, directory, entries), entries);
    for (const Entry& entry : entries) choice.Offer(entry.name, entry.hash, entry.kind);
  }
  return choice.Make(fs, directory, found) ? Answer::kFolded : Answer::kMissing;
}

unsigned char* CaseListings::LiveRecordOf(const PathString& directory) {
  for (size_t at = 0; at < used_;) {
    unsigned char* const record = store_.get() + at;
    RecordHead head;
    std::memcpy(&head, record, sizeof head);
    at += head.bytes;
    if (head.live != 0 && directory.size() == head.pathBytes &&
        std::memcmp(record + sizeof head, directory.data(), head.pathBytes) == 0)
      return record;
  }
  return nullptr;
}

void CaseListings::Forget(unsigned char* record) {
  RecordHead head;
  std::memcpy(&head, record, sizeof head);
  head.live = 0;
  std::memcpy(record, &head, sizeof head);
}

bool CaseListings::Recall(const PathString& directory, const platform::DirectoryStamp& stamp,
                          std::string_view name, Choice& choice, AsWritten* asWritten) {
  const std::lock_guard<std::mutex> hold(lock_);
  unsigned char* const record = LiveRecordOf(directory);
  if (record == nullptr) return false;
  RecordHead head;
  std::memcpy(&head, record, sizeof head);
  if (!(head.stamp == stamp)) {
    Forget(record);  // the directory changed: this listing never answers again
    return false;
  }
  asWritten->matchesCase = head.matchesCase != 0;
  const unsigned char* const offsets = record + sizeof head + head.pathBytes;
  // The entry of the ith offset: its head, and its name after it.
  const auto entryAt = [record, offsets](uint32_t i, EntryHead* each) {
    uint32_t offset;
    std::memcpy(&offset, offsets + sizeof offset * i, sizeof offset);
    std::memcpy(each, record + offset, sizeof *each);
    return std::string_view(reinterpret_cast<const char*>(record + offset + sizeof *each),
                            each->nameBytes);
  };
  uint32_t low = 0, high = head.count;
  EntryHead each;
  while (low < high) {
    const uint32_t middle = low + (high - low) / 2;
    entryAt(middle, &each);
    if (each.hash < choice.hash) {
      low = middle + 1;
    } else {
      high = middle;
    }
  }
  for (uint32_t i = low; i < head.count; ++i) {
    const std::string_view text = entryAt(i, &each);
    if (each.hash != choice.hash) break;
    if (text == name) {
      asWritten->listed = true;
      asWritten->kind = each.kind;
    }
    choice.Offer(text, each.hash, each.kind);
  }
  return true;
}

void CaseListings::Remember(const PathString& directory, const platform::DirectoryStamp& stamp,
                            bool matchesCase, const std::vector<Entry>& entries) {
  size_t bytes = sizeof(RecordHead) + directory.size();
  for (const Entry& entry : entries)
    bytes += sizeof(uint32_t) + sizeof(EntryHead) + entry.name.size();
  if (bytes > kStoreBytes) return;
  std::vector<const Entry*> byHash;
  byHash.reserve(entries.size());
  for (const Entry& entry : entries) byHash.push_back(&entry);
  std::sort(byHash.begin(), byHash.end(),
            [](const Entry* a, const Entry* b) { return a->hash < b->hash; });
  const std::lock_guard<std::mutex> hold(lock_);
  // An older listing of the directory (another thread's, read meanwhile) is
  // replaced.
  if (unsigned char* const older = LiveRecordOf(directory)) Forget(older);
  if (used_ + bytes > kStoreBytes) used_ = 0;  // room made by forgetting every listing
  unsigned char* const record = store_.get() + used_;
  const RecordHead head{static_cast<uint32_t>(bytes),
                        static_cast<uint32_t>(directory.size()),
                        static_cast<uint32_t>(entries.size()),
                        1,
                        matchesCase ? 1u : 0u,
                        stamp};
  std::memcpy(record, &head, sizeof head);
  std::memcpy(record + sizeof head, directory.data(), directory.size());
  unsigned char* offsets = record + sizeof head + directory.size();
  uint32_t offset =
      static_cast<uint32_t>(sizeof head + directory.size() + sizeof offset * entries.size());
  for (const Entry* entry : byHash) {
    std::memcpy(offsets, &offset, sizeof offset);
    offsets += sizeof offset;
    const EntryHead each{entry->hash, static_cast<uint16_t>(entry->name.size()), entry->kind};
    std::memcpy(record + offset, &each, sizeof each);
    std::memcpy(record + offset + sizeof each, entry->name.data(), entry->name.size());
    offset += static_cast<uint32_t>(sizeof each + entry->name.size());
  }
  used_ += bytes;
}

}  // namespace veskfs
