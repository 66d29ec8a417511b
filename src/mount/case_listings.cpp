#include "mount/case_listings.h"

#include <algorithm>
#include <cstring>
#include <new>
#include <string>

#include "core/case_fold.h"
#include "mount/entry_kind.h"

namespace veskfs {

// One entry of a listing as it was read.
struct CaseListings::Entry {
  PathString name;
  uint32_t hash;
  platform::ListedKind kind;
};

// An entry whose folded name may be the one looked for.
struct CaseListings::Candidate {
  PathString name;
  platform::ListedKind kind;
};

namespace {

// A record of the store: this head, the directory's path, then each entry as
// an EntryHead followed by its name. Records are packed one after another and
// read with memcpy (nothing in them is aligned).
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

// FNV-1a over the folded code points: tells most names apart before their
// folded forms are compared.
uint32_t HashOf(const std::u32string& folded) {
  uint32_t hash = 2166136261u;
  for (const char32_t c : folded) {
    hash ^= static_cast<uint32_t>(c);
    hash *= 16777619u;
  }
  return hash;
}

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
  const std::u32string folded = FoldName(name);
  const uint32_t hash = HashOf(folded);
  std::vector<Candidate> candidates;
  AsWritten asWritten;
  if (Recall(directory, now, name, hash, candidates, &asWritten)) {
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
        into.entries->push_back(Entry{PathString(text), HashOf(FoldName(text)), kind});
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
    for (Entry& entry : entries) {
      if (entry.hash == hash) candidates.push_back(Candidate{std::move(entry.name), entry.kind});
    }
  }
  // The same choice as a walk of the listing makes: of the names that fold
  // alike (and are directories, where only one will do), the byte-wise
  // smallest.
  std::sort(candidates.begin(), candidates.end(),
            [](const Candidate& a, const Candidate& b) { return a.name.compare(b.name) < 0; });
  for (const Candidate& candidate : candidates) {
    if (candidate.name.empty() || FoldName(candidate.name) != folded) continue;
    if (directoryOnly) {
      if (candidate.kind == platform::ListedKind::kOther) continue;
      // A link is asked about where it leads now, as a listing would.
      if (candidate.kind == platform::ListedKind::kAsk &&
          KindOf(fs, (directory + candidate.name).c_str()) != EntryKind::kDirectory)
        continue;
    }
    found = candidate.name;
    return Answer::kFolded;
  }
  return Answer::kMissing;
}

bool CaseListings::Recall(const PathString& directory, const platform::DirectoryStamp& stamp,
                          std::string_view name, uint32_t hash, std::vector<Candidate>& candidates,
                          AsWritten* asWritten) {
  const std::lock_guard<std::mutex> hold(lock_);
  for (size_t at = 0; at < used_;) {
    unsigned char* const record = store_.get() + at;
    RecordHead head;
    std::memcpy(&head, record, sizeof head);
    at += head.bytes;
    const char* const path = reinterpret_cast<const char*>(record + sizeof head);
    if (head.live == 0 || directory.size() != head.pathBytes ||
        std::memcmp(path, directory.data(), head.pathBytes) != 0)
      continue;
    if (!(head.stamp == stamp)) {
      head.live = 0;  // the directory changed: this listing never answers again
      std::memcpy(record, &head, sizeof head);
      return false;
    }
    asWritten->matchesCase = head.matchesCase != 0;
    const unsigned char* entry = record + sizeof head + head.pathBytes;
    for (uint32_t i = 0; i < head.count; ++i) {
      EntryHead each;
      std::memcpy(&each, entry, sizeof each);
      const char* const text = reinterpret_cast<const char*>(entry + sizeof each);
      if (each.nameBytes == name.size() && std::memcmp(text, name.data(), name.size()) == 0) {
        asWritten->listed = true;
        asWritten->kind = each.kind;
      }
      if (each.hash == hash)
        candidates.push_back(Candidate{PathString(text, each.nameBytes), each.kind});
      entry += sizeof each + each.nameBytes;
    }
    return true;
  }
  return false;
}

void CaseListings::Remember(const PathString& directory, const platform::DirectoryStamp& stamp,
                            bool matchesCase, const std::vector<Entry>& entries) {
  size_t bytes = sizeof(RecordHead) + directory.size();
  for (const Entry& entry : entries) bytes += sizeof(EntryHead) + entry.name.size();
  if (bytes > kStoreBytes) return;
  const std::lock_guard<std::mutex> hold(lock_);
  // An older listing of the directory (another thread's, read meanwhile) is
  // replaced.
  for (size_t at = 0; at < used_;) {
    unsigned char* const record = store_.get() + at;
    RecordHead head;
    std::memcpy(&head, record, sizeof head);
    at += head.bytes;
    if (head.pathBytes == directory.size() &&
        std::memcmp(record + sizeof head, directory.data(), head.pathBytes) == 0) {
      head.live = 0;
      std::memcpy(record, &head, sizeof head);
    }
  }
  if (used_ + bytes > kStoreBytes) used_ = 0;  // room made by forgetting every listing
  unsigned char* out = store_.get() + used_;
  const RecordHead head{static_cast<uint32_t>(bytes),
                        static_cast<uint32_t>(directory.size()),
                        static_cast<uint32_t>(entries.size()),
                        1,
                        matchesCase ? 1u : 0u,
                        stamp};
  std::memcpy(out, &head, sizeof head);
  out += sizeof head;
  std::memcpy(out, directory.data(), directory.size());
  out += directory.size();
  for (const Entry& entry : entries) {
    const EntryHead each{entry.hash, static_cast<uint16_t>(entry.name.size()), entry.kind};
    std::memcpy(out, &each, sizeof each);
    out += sizeof each;
    std::memcpy(out, entry.name.data(), entry.name.size());
    out += entry.name.size();
  }
  used_ += bytes;
}

}  // namespace veskfs
