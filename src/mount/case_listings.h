// CaseListings: the listings that case-insensitive lookups made of one root's
// directories, remembered, so that a name spelt in the wrong case costs a stamp
// of its directory instead of a listing of it.
//
// A remembered listing answers only while its directory's stamp (identity and
// modification time, platform::DirectoryStamp) is what it was before the
// listing was read, asked of the OS on every use: an entry added, removed or
// renamed changes the time, and a directory replaced its identity, so nothing
// stale ever answers and a change is seen at once. Only a settled stamp is
// remembered: a listing read within the tick of its directory's time could
// miss a change made later in that same tick, which would keep the time.
// (A host that sets a directory's time back by hand can hide its changes from
// this, as from any tool that trusts times.)
//
// The store is one block, allocated with the root, and nothing more is ever
// allocated for it: a listing that does not fit beside the others makes room
// by forgetting them all, one larger than the whole block is not remembered.
// Safe to use from any number of threads at once.
#ifndef VESKFS_MOUNT_CASE_LISTINGS_H
#define VESKFS_MOUNT_CASE_LISTINGS_H

#include <cstddef>
#include <memory>
#include <mutex>
#include <string_view>
#include <vector>

#include "core/text.h"
#include "fs/file_system.h"

namespace veskfs {

class CaseListings {
 public:
  // Enough for a few thousand names of usual length.
  static constexpr size_t kStoreBytes = 128 * 1024;

  CaseListings();
  CaseListings(const CaseListings&) = delete;
  CaseListings& operator=(const CaseListings&) = delete;

  // What a lookup of name in directory (a path ending in '/', or "" for the
  // root) finds: the entry as written, when it exists and is of the kind
  // wanted (a directory, with directoryOnly); else, in found, the entry of
  // the directory that folds like name (by FoldName) and is of the kind
  // wanted, the byte-wise smallest where several do; else nothing.
  // kUnanswered, found untouched, when fs gives no stamp or no complete
  // listing of the directory: the caller then asks and lists itself.
  enum class Answer { kUnanswered, kAsWritten, kFolded, kMissing };
  Answer Find(IFileSystem& fs, const PathString& directory, std::string_view name,
              bool directoryOnly, PathString& found);

  // An entry as a listing read it, and the choice among the entries that
  // fold like the name looked for (case_listings.cpp).
  struct Entry;
  struct Choice;

 private:
  // What a listing says of the name looked up.
  struct AsWritten {
    bool listed = false;                                     // the name as written is an entry
    platform::ListedKind kind = platform::ListedKind::kAsk;  // its kind, when listed
    // The directory was seen to find a name only as it is spelt: a name
    // that is not listed is not there.
    bool matchesCase = false;
  };
  // From the remembered listing of directory, when there is one with stamp:
  // its entries offered to choice, and what it says of name as written.
  // False when there is none.
  bool Recall(const PathString& directory, const platform::DirectoryStamp& stamp,
              std::string_view name, Choice& choice, AsWritten* asWritten);
  void Remember(const PathString& directory, const platform::DirectoryStamp& stamp,
                bool matchesCase, const std::vector<Entry>& entries);
  // The record of directory that still answers, or null; with the lock held.
  // A directory has one at most.
  unsigned char* LiveRecordOf(const PathString& directory);
  static void Forget(unsigned char* record);

  std::mutex lock_;
  const std::unique_ptr<unsigned char[]> store_;
  size_t used_ = 0;  // bytes of store_ holding records
};

}  // namespace veskfs

#endif  // VESKFS_MOUNT_CASE_LISTINGS_H
