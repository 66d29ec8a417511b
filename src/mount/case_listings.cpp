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

}  // namespace

CaseListings::CaseListings() : store_(new unsigned char[kStoreBytes]) {}

bool CaseListings::Find(IFileSystem& fs, const PathString& directory, std::string_view name,
                        bool directoryOnly, PathString& found) {
  platform::DirectoryStamp now;
  if (!fs.StampDirectory(directory.c_str(), &now)) return false;
  const std::u32string wanted = FoldName(name);
  const uint32_t hash = HashOf(wanted);
  std::vector<Candidate> candidates;
  if (!Recall(directory, now, hash, candidates)) {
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
    if (!fs.ListDirectory(directory.c_str(), &listing.stamp, collect, &listing)) return false;
    if (listing.outOfMemory) throw std::bad_alloc();
    if (listing.stamp.settled) Remember(directory, listing.stamp, entries);
    for (Entry& entry : entries) {
      if (entry.hash == hash) candidates.push_back(Candidate{std::move(entry.name), entry.kind});
    }
  }
  // The same choice as a walk of the listing makes: of the names that fold
  // alike (and are directories, where only one will do), the byte-wise
  // smallest.
  std::sort(candidates.begin(), candidates.end(),
            [](const Candidate& a, const Candidate& b) { return a.name.compare(b.name) < 0; });
  found.clear();
  for (const Candidate& candidate : candidates) {
    if (candidate.name.empty() || FoldName(candidate.name) != wanted) continue;
    if (directoryOnly) {
      if (candidate.kind == platform::ListedKind::kOther) continue;
      // A link is asked about where it leads now, as a listing would.
      if (candidate.kind == platform::ListedKind::kAsk &&
          KindOf(fs, (directory + candidate.name).c_str()) != EntryKind::kDirectory)
        continue;
    }
    found = candidate.name;
    break;
  }
  return true;
}

bool CaseListings::Recall(const PathString& directory, const platform::DirectoryStamp& stamp,
                          uint32_t hash, std::vector<Candidate>& candidates) {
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
    const unsigned char* entry = record + sizeof head + head.pathBytes;
    for (uint32_t i = 0; i < head.count; ++i) {
      EntryHead each;
      std::memcpy(&each, entry, sizeof each);
      const char* const name = reinterpret_cast<const char*>(entry + sizeof each);
      if (each.hash == hash)
        candidates.push_back(Candidate{PathString(name, each.nameBytes), each.kind});
      entry += sizeof each + each.nameBytes;
    }
    return true;
  }
  return false;
}

void CaseListings::Remember(const PathString& directory, const platform::DirectoryStamp& stamp,
                            const std::vector<Entry>& entries) {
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
  const RecordHead head{static_cast<uint32_t>(bytes), static_cast<uint32_t>(directory.size()),
                        static_cast<uint32_t>(entries.size()), 1, stamp};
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
