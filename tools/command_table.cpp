/*
 * Holds the table of commands and finds entries in it, by exact name or by nearest spelling. The
 * command line checks letters and operand counts against an entry and calls its function, while
 * the help pages print its texts, so one entry defines a command for both. Exact lookup stops at
 * the first equal name; the nearest lookup scores every entry by edit distance. Both return
 * pointers into the one static table, which callers must not free.
 */
#include <algorithm>

#include "commands.h"

namespace vesk {
namespace {

// The number of single-character edits that turn a into b.
size_t EditDistance(const std::string& a, const std::string& b) {
  // One row stands in for the whole grid: after i letters of a, row[j] is the cost of turning them
  // into the first j letters of b. Before the first letter that is j insertions.
  std::vector<size_t> row(b.size() + 1);
  for (size_t j = 0; j <= b.size(); ++j) row[j] = j;
  for (size_t i = 1; i <= a.size(); ++i) {
    // Keeps the previous row's value one column to the left, which row[j - 1] no longer holds once
    // it is overwritten. The new row[0] is i deletions.
    size_t diagonal = row[0];
    row[0] = i;
    for (size_t j = 1; j <= b.size(); ++j) {
      const size_t above = row[j];
      // The cheapest of a deletion, an insertion, and a match or replacement. Swapped letters cost
      // two edits: "sl" against "ls" ends at 2.
      row[j] = std::min({row[j] + 1, row[j - 1] + 1, diagonal + (a[i - 1] == b[j - 1] ? 0 : 1)});
      diagonal = above;
    }
  }
  return row[b.size()];
}

}  // namespace

// Built on the first call and kept, so pointers to entries stay valid between calls. An entry's
// minimum operand count must cover every operand its function indexes.
const std::vector<Command>& Commands() {
  static const std::vector<Command> commands = {
      {"cat", "cat PATH", "write a file to standard output",
       "Write the file at PATH to standard output.\n", "", 1, 1, "one path", CatCommand},
      {"put", "put PATH", "write standard input into a file, making missing directories",
       "Write standard input into the file at PATH, replacing it;\n"
       "missing directories on the way are made.\n",
       "", 1, 1, "one path", PutCommand},
      {"cp", "cp SRC DST",
       "copy a file (into DST when it is a directory), making\nmissing directories for DST",
       "Copy the file SRC to DST; either may be a vesk path. When DST is a\n"
       "directory the copy goes into it under the name of SRC; a DST that ends\n"
       "in '/' must be a directory. Missing directories for DST are made; a file\n"
       "that is SRC itself is refused. The copy runs in 64 KiB chunks; for files\n"
       "of 8 MiB and more a progress line is shown on standard error when it is\n"
       "a terminal.\n",
       "", 2, 2, "two paths", CopyCommand},
      {"stat", "stat PATH", "print the type, size and modification time of a path",
       "Print what PATH is ('file', 'directory' or 'other'), its size in bytes\n"
       "and its modification time in UTC, as 'file 5 2026-12-24T06:00:00Z',\n"
       "followed by 'read-only' and 'link' where they hold. A missing PATH\n"
       "fails (exit 1).\n",
       "", 1, 1, "one path", StatCommand},
      {"ls", "ls [-l] PATH", "list a directory; directories end in '/', -l adds the kind",
       "List the entries of a directory, sorted; directories end in '/'. A file\n"
       "is listed as itself. -l puts the kind ('dir' or 'file') before each name.\n",
       "l", 1, 1, "one path", ListCommand},
      {"tree", "tree PATH", "list a directory and everything below it",
       "List a directory and everything below it, indented. A directory met a\n"
       "second time (through a link) is shown once more but not entered again.\n",
       "", 1, 1, "one path", TreeCommand},
      {"resolve", "resolve VPATH", "print the system path of a vesk path",
       "Print the system path that a vesk path stands for; exit 1 when\n"
       "it selects no mount.\n",
       "", 1, 1, "one path", ResolveCommand},
      {"mkdir", "mkdir PATH", "create one directory (its parent must exist)",
       "Create one directory; fails when it exists or its parent is missing.\n", "", 1, 1,
       "one path", MakeDirectoryCommand},
      {"mounts", "mounts", "list the mounts: each name's roots and their options",
       "List what --mount mounted: one line per root, NAME DIR and its options\n"
       "in parentheses, the roots of a name in the order they are searched.\n",
       "", 0, 0, "no operands", MountsCommand},
      {"help", "help [COMMAND]", "show this text, or the help of one command",
       "Show the overview of every command, or the help of COMMAND.\n", "", 0, 1,
       "at most one command", HelpCommand},
  };
  return commands;
}

// The match is exact and respects case. Comparing through std::string compares the text, not the
// addresses.
const Command* FindCommand(const std::string& name) {
  for (const Command& command : Commands())
    if (name == command.name) return &command;
  return nullptr;
}

// "mkdri" is two edits from "mkdir" and has five letters, so mkdir is suggested. "sl" is also two
// edits from its nearest name but has only two letters, so the result is null, as it is for an
// empty name.
const Command* NearestCommand(const std::string& name) {
  const Command* nearest = nullptr;
  size_t best = 0;
  for (const Command& command : Commands()) {
    const size_t distance = EditDistance(name, command.name);
    // The null test lets the first entry in while best is still 0. The strict comparison keeps the
    // earlier entry on a tie: "cut" is one edit from both cat and put, and cat wins.
    if (nearest == nullptr || distance < best) {
      nearest = &command;
      best = distance;
    }
  }
  // Near: at most two edits, and fewer edits than the name has letters.
  return nearest != nullptr && best <= 2 && best < name.size() ? nearest : nullptr;
}

}  // namespace vesk
