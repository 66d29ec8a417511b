// ls and tree: the commands that walk directories, through enumeration
// handles made inside a directory handle, as a host walks them. A vesk path is
// walked through the mount (veskFSCreateEnum), which lists every root of its
// name, a zip archive's too.
#include <veskfs.h>

#include <algorithm>
#include <cstdio>
#include <set>
#include <vector>

#include "commands.h"
#include "entry_text.h"
#include "messages.h"
#include "mounts.h"
#include "os.h"
#include "output.h"
#include "paths.h"

namespace vesk {
namespace {

struct Entry {
  std::string name;  // the full name: relative to the walk's directory handle
  bool isDirectory;
  veskfsInfo info;  // for ls -l; type missing when the library could not tell
};

// Entries sort by name, without the '/' that marks a directory: docs/ comes
// before docs-old.txt, as it does in ls.
bool ByName(const Entry& a, const Entry& b) {
  const size_t aLength = a.name.size() - (a.isDirectory ? 1 : 0);
  const size_t bLength = b.name.size() - (b.isDirectory ? 1 : 0);
  return a.name.compare(0, aLength, b.name, 0, bLength) < 0;
}

// The entries of an enumeration, by full name less its first skip bytes,
// sorted: the OS's order is its own. Closes the enumeration.
std::vector<Entry> Collect(veskfsEnumHandle* walk, size_t skip = 0) {
  std::vector<Entry> entries;
  while (veskfsMoveNext(walk)) {
    char* name = nullptr;
    if (!veskfsGetFullName(walk, &name)) continue;
    const std::string full(name);
    veskfsFreeName(name);
    veskfsInfo info{};
    if (!veskfsGetInfo(walk, &info)) info.type = VESKFS_TYPE_MISSING;
    if (full.size() > skip)
      entries.push_back({full.substr(skip), veskfsIsDirectory(walk) != 0, info});
  }
  veskfsCloseEnum(walk);
  std::sort(entries.begin(), entries.end(), ByName);
  return entries;
}

// The directories a walk has been in, by identity, so that a link back up
// (or across) is shown but not followed.
class Entered {
 public:
  // False when the directory at system has been entered before on this walk.
  // One whose identity cannot be had (a directory inside an archive) is
  // entered.
  bool Enter(const std::string& system) {
    FileIdentity identity;
    if (!IdentifyFile(TrimmedSystemPath(system), identity)) return true;
    return entered_.insert(identity).second;
  }

 private:
  std::set<FileIdentity> entered_;
};

void PrintNotFollowed(int depth, const std::string& shown, const std::string& system) {
  Print("%*s%s (%s already listed, not followed)\n", 2 * depth, "", Shown(shown).c_str(),
        IsLink(TrimmedSystemPath(system)) ? "link to a directory" : "directory");
}

// A walk that enters each directory once.
class TreeWalk {
 public:
  // path: the operand as given, for naming a directory that cannot be listed.
  TreeWalk(veskfsDirHandle* dir, std::string base, std::string path)
      : dir_(dir), base_(std::move(base)), path_(std::move(path)) {}

  // Marks the walk's own directory as entered.
  void EnterTop() { entered_.Enter(base_); }

  // Prints the entries below relative (a full name, "" for the top) at depth;
  // false when part of it could not be listed, each directory that could not
  // named with the reason on standard error.
  bool Walk(const std::string& relative, int depth) {
    veskfsEnumHandle* walk = veskfsCreateEnumIndir(dir_, relative.c_str());
    if (walk == nullptr) {
      const char* slash = path_.empty() || path_.back() == '/' ? "" : "/";
      Fail("cannot list " + Quoted(path_ + slash + relative) + ": " + LastReason());
      return false;
    }
    bool ok = true;
    for (const Entry& entry : Collect(walk)) {
      const std::string shown = entry.name.substr(relative.size());
      if (!entry.isDirectory) {
        Print("%*s%s\n", 2 * depth, "", Shown(shown).c_str());
        continue;
      }
      const std::string system = base_ + entry.name;
      if (!entered_.Enter(system)) {
        PrintNotFollowed(depth, shown, system);
        continue;
      }
      Print("%*s%s\n", 2 * depth, "", Shown(shown).c_str());
      ok = Walk(entry.name, depth + 1) && ok;
    }
    return ok;
  }

 private:
  veskfsDirHandle* dir_;
  std::string base_;  // the system path of dir_, ending in '/'
  std::string path_;
  Entered entered_;
};

// The vesk path of a directory as veskFSCreateEnum takes it: '/' after its
// last part ("app:" stays as it is).
std::string VeskDirectory(const std::string& path) {
  std::string text = Slashed(path);
  if (text.back() != '/' && text.back() != ':') text.push_back('/');
  return text;
}

// The entries of the directory at a vesk path, by name inside it: 0, or the
// error code that says why it cannot be listed (a file has nothing to list:
// it is not a directory, whatever the mount answered).
int32_t ListVesk(const std::string& dir, std::vector<Entry>& entries) {
  veskfsEnumHandle* walk = veskFSCreateEnum(dir.c_str());
  if (walk == nullptr) {
    const int32_t reason = veskfsLastError();
    veskfsInfo info;
    const std::string self = dir.back() == '/' ? dir.substr(0, dir.size() - 1) : dir;
    if (veskFSStat(self.c_str(), &info) && info.type == VESKFS_TYPE_FILE)
      return VESKFS_ERR_NOT_A_DIRECTORY;
    return reason != VESKFS_ERR_NONE ? reason : VESKFS_ERR_IO;
  }
  entries = Collect(walk, dir.size());
  return VESKFS_ERR_NONE;
}

// The system path a vesk path of a directory resolves to (the first root
// that has it), without the '/' that ends it.
std::string ResolvedDirectory(const std::string& veskDir) {
  return Resolve(veskDir.back() == '/' ? veskDir.substr(0, veskDir.size() - 1) : veskDir);
}

// tree through the mount, from the entries of dir already listed. Each
// directory is entered once, by the identity of the system directory its vesk
// path resolves to: a link in a root that is a system directory can lead
// back up.
bool WalkVesk(const std::string& dir, const std::vector<Entry>& entries, int depth,
              Entered& entered) {
  bool ok = true;
  for (const Entry& entry : entries) {
    if (!entry.isDirectory) {
      Print("%*s%s\n", 2 * depth, "", Shown(entry.name).c_str());
      continue;
    }
    const std::string below = dir + entry.name;
    const std::string system = ResolvedDirectory(below);
    if (!system.empty() && !entered.Enter(system)) {
      PrintNotFollowed(depth, entry.name, system);
      continue;
    }
    Print("%*s%s\n", 2 * depth, "", Shown(entry.name).c_str());
    std::vector<Entry> inside;
    const int32_t failed = ListVesk(below, inside);
    if (failed != VESKFS_ERR_NONE) {
      Fail("cannot list " + Quoted(below) + ": " + veskfsErrorText(failed));
      ok = false;
      continue;
    }
    ok = WalkVesk(below, inside, depth + 1, entered) && ok;
  }
  return ok;
}

// The target of the link at path (a vesk or a system path); "" for none.
std::string TargetOf(const std::string& path, const veskfsInfo& info) {
  if ((info.flags & VESKFS_INFO_LINK) == 0) return std::string();
  return LinkTarget(TrimmedSystemPath(IsVeskPath(path) ? Resolve(path) : path));
}

// One line of ls: the name, or with -l the kind, size and time before it and
// a link's target after it.
void PrintLine(const std::string& name, const std::string& path, const veskfsInfo& info,
               bool longForm) {
  if (longForm) {
    Print("%s\n", LongLine(info, name, TargetOf(path, info)).c_str());
  } else {
    Print("%s\n", Shown(name).c_str());
  }
}

// base: the directory the names are in, ending in '/' (or "app:").
void PrintEntries(const std::vector<Entry>& entries, const std::string& base, bool longForm) {
  for (const Entry& entry : entries) PrintLine(entry.name, base + entry.name, entry.info, longForm);
}

// A file (or other entry that is not a directory) is listed as itself, as ls
// lists it; false for a directory, or when the library cannot tell.
template <typename Head>
bool ListedAsItself(const std::string& path, bool longForm, const Head& head) {
  veskfsInfo info;
  if (EndsInSlash(path) || !StatPath(path, &info) || info.type == VESKFS_TYPE_MISSING ||
      info.type == VESKFS_TYPE_DIRECTORY)
    return false;
  head(false);
  PrintLine(path, path, info, longForm);
  return true;
}

// head(directory): called before anything is printed.
template <typename Head>
int ListVeskCommand(const std::string& path, bool longForm, const Head& head) {
  if (ListedAsItself(path, longForm, head)) return kOk;
  std::vector<Entry> entries;
  const std::string dir = VeskDirectory(path);
  const int32_t failed = ListVesk(dir, entries);
  if (failed != VESKFS_ERR_NONE) return FailOn("cannot list " + Quoted(path), path, failed);
  head(true);
  PrintEntries(entries, dir, longForm);
  return kOk;
}

int TreeVeskCommand(const std::string& path) {
  const std::string dir = VeskDirectory(path);
  std::vector<Entry> top;
  const int32_t failed = ListVesk(dir, top);
  if (failed != VESKFS_ERR_NONE) return FailOn("cannot list " + Quoted(path), path, failed);
  Print("%s\n", Shown(path).c_str());
  Entered entered;
  const std::string system = ResolvedDirectory(dir);
  if (!system.empty()) entered.Enter(system);
  return WalkVesk(dir, top, 1, entered) ? kOk : kFailed;
}

// The system path of a directory with one '/' at its end.
std::string WithSlash(const std::string& system) {
  const std::string text = TrimmedSystemPath(system);
  return text.empty() || text.back() == '/' ? text : text + "/";
}

// One operand of ls. A directory's entries follow a line "PATH:" when there
// are several operands (headed), after an empty line when something was listed
// before (*listed).
int ListOne(const std::string& path, bool longForm, bool headed, bool* listed) {
  // Before what is listed: the line "PATH:" for a directory.
  const auto head = [&](bool directory) {
    if (headed && directory) Print("%s%s:\n", *listed ? "\n" : "", Shown(path).c_str());
    *listed = true;
  };
  if (IsVeskPath(path)) return ListVeskCommand(path, longForm, head);
  const std::string system = SystemPathOf(path);
  // No system path: the mount is missing. An empty path would list the
  // current directory.
  if (system.empty()) return FailOn("cannot list " + Quoted(path), path);
  if (ListedAsItself(path, longForm, head)) return kOk;
  const DirPtr dir = OpenSystemDirectory(system);
  veskfsEnumHandle* walk = dir ? veskfsCreateEnumIndir(dir.get(), "") : nullptr;
  if (walk == nullptr) return FailOn("cannot list " + Quoted(path), path);
  head(true);
  PrintEntries(Collect(walk), WithSlash(system), longForm);
  return kOk;
}

}  // namespace

int ListCommand(const Invocation& call) {
  QuoteNames(call.Has('b') || StdoutIsTerminal());
  const std::vector<std::string> paths =
      call.operands.empty() ? std::vector<std::string>{"."} : call.operands;
  int status = kOk;
  bool listed = false;
  for (const std::string& path : paths) {
    if (ListOne(path, call.Has('l'), paths.size() > 1, &listed) != kOk) status = kFailed;
    if (OutputFailed()) break;
  }
  return status;
}

int TreeCommand(const Invocation& call) {
  QuoteNames(call.Has('b') || StdoutIsTerminal());
  const std::string path = call.operands.empty() ? "." : call.operands[0];
  if (IsVeskPath(path)) return TreeVeskCommand(path);
  const std::string system = SystemPathOf(path);
  const DirPtr dir = system.empty() ? nullptr : OpenSystemDirectory(system);
  if (!dir) return FailOn("cannot list " + Quoted(path), path);
  Print("%s\n", Shown(path).c_str());
  TreeWalk walk(dir.get(), WithSlash(system), path);
  walk.EnterTop();
  return walk.Walk("", 1) ? kOk : kFailed;
}

}  // namespace vesk
