/*
 * Holds the table that describes each vesk command, and looks commands up in it by exact or nearly
 * right name. A row ties the texts that help prints to the operand limits, the option letters and
 * the function that runs the command, so help pages and lookups read the same data. Commands()
 * builds the table on its first call; FindCommand and NearestCommand scan it and return pointers
 * into it. NearestCommand scores names with EditDistance and is the fallback once FindCommand has
 * returned null, as in HelpCommand.
 */
#include <algorithm>

#include "commands.h"

namespace vesk {
namespace {

// The number of single-character edits that turn a into b.
size_t EditDistance(const std::string& a, const std::string& b) {
  // One row of the usual distance table is enough: before round i, row[j] is the distance from the
  // first i - 1 characters of a to the first j of b, and the round overwrites it in place.
  std::vector<size_t> row(b.size() + 1);
  // From an empty a, the first j characters of b take j insertions. When a is empty this is
  // already the answer, as the main loop never runs.
  for (size_t j = 0; j <= b.size(); ++j) row[j] = j;
  for (size_t i = 1; i <= a.size(); ++i) {
    // The value up and to the left, saved before row[0] is overwritten; row[0] becomes i because
    // reaching an empty b takes i deletions.
    size_t diagonal = row[0];
    row[0] = i;
    for (size_t j = 1; j <= b.size(); ++j) {
      // Kept because the next line replaces row[j], while the next column still needs the old
      // value as its diagonal.
      const size_t above = row[j];
      // The cheapest of dropping a's character, inserting b's, or going on from the diagonal,
      // which is free when the characters match and one edit when they differ. A swap of
      // neighbours has no move of its own, so "stta" to "stat" costs 2.
      row[j] = std::min({row[j] + 1, row[j - 1] + 1, diagonal + (a[i - 1] == b[j - 1] ? 0 : 1)});
      diagonal = above;
    }
  }
  return row[b.size()];
}

}  // namespace

// The rows are filled by position, so a value must stay in the place its field has in Command.
// Each help text ends in a newline because PrintCommandHelp puts the exit status line straight
// after it. The operand minimum matters to the handlers: CopyCommand reads operands[0] and
// operands[1] without looking at the count, so its row must keep asking for two.
const std::vector<Command>& Commands() {
  // Built once and never changed afterwards, so the addresses of its elements stay valid for as
  // long as the program runs; callers keep pointers to them without owning anything. Being local
  // to the function, it is also ready whenever the first caller needs it, whatever the order in
  // which other globals are set up.
  static const std::vector<Command> commands = {
      {"cat", "cat PATH...", "write files to standard output, one after another",
       "Write the files at the PATHs to standard output, in order; '-' is\n"
       "standard input.\n",
       "", 1, kAnyNumber, "at least one path", CatCommand},
      {"put", "put [-a] PATH", "write standard input into a file, making missing directories",
       "Write standard input into the file at PATH, replacing it;\n"
       "missing directories on the way are made. PATH '-' is standard output.\n"
       "A PATH that is the file standard input reads is refused.\n"
       "-a, --atomic: save in one step: standard input is read whole first,\n"
       "then written beside the file, which it replaces only once all of it\n"
       "is written and synced; on any failure the file stays as it was.\n",
       "a", 1, 1, "one path", PutCommand},
      {"cp", "cp [-p] SRC DST",
       "copy a file (into DST when it is a directory), making\nmissing directories for DST",
       "Copy the file SRC to DST; either may be a vesk path, and '-' is\n"
       "standard input as SRC, standard output as DST. When DST is a\n"
       "directory the copy goes into it under the name of SRC; a DST that ends\n"
       "in '/' must be a directory. Missing directories for DST are made; a file\n"
       "that is SRC itself is refused (through a mount, the file a write opens:\n"
       "the first root that is not read-only). -p keeps the mode and the\n"
       "modification time of SRC. The copy runs in 64 KiB chunks; for files\n"
       "of 8 MiB and more a progress line is shown on standard error when it is\n"
       "a terminal.\n",
       "p", 2, 2, "two paths", CopyCommand},
      {"stat", "stat PATH", "print the type, size and modification time of a path",
       "Print what PATH is ('file', 'directory' or 'other'), its size in bytes\n"
       "and its modification time in UTC, as 'file 5 2026-12-24T06:00:00Z',\n"
       "followed by 'read-only' and 'link' where they hold. A missing PATH\n"
       "fails (exit 1).\n",
       "", 1, 1, "one path", StatCommand},
      {"ls", "ls [-lb] [PATH]...",
       "list directories; directories end in '/'; -l adds kind,\nsize and time",
       "List the entries of each directory, sorted; directories end in '/'. A\n"
       "file is listed as itself. Without PATH, the working directory. With\n"
       "several, each directory's entries follow a line 'PATH:'.\n"
       "-l puts the kind, size and modification time before each name, as stat\n"
       "prints them, and a link's target after it ('name -> target').\n"
       "-b quotes a name that holds a control character (a newline, a tab) as a\n"
       "shell reads it back: 'a'$'\\n''b'. Names are quoted so on a terminal\n"
       "always, and written as they are otherwise.\n",
       "lb", 0, kAnyNumber, "any number of paths", ListCommand},
      {"tree", "tree [-b] [PATH]", "list a directory and everything below it",
       "List a directory (the working directory without PATH) and everything\n"
       "below it, indented. A directory met a second time (through a link) is\n"
       "shown once more but not entered again. -b quotes names as ls -b does.\n",
       "b", 0, 1, "at most one path", TreeCommand},
      {"resolve", "resolve VPATH", "print the system path of a vesk path",
       "Print the system path that a vesk path stands for; exit 1 when\n"
       "it selects no mount.\n",
       "", 1, 1, "one path", ResolveCommand},
      {"mkdir", "mkdir [-p] PATH", "create a directory (-p: and its missing parents)",
       "Create one directory; fails when it exists or its parent is missing.\n"
       "-p makes the missing parents too, and a directory that exists is no\n"
       "failure; for a vesk path, in the root writes go to.\n",
       "p", 1, 1, "one path", MakeDirectoryCommand},
      {"rm", "rm VPATH...", "remove files or empty directories through the mounts",
       "Remove each file, or empty directory, at a vesk path. Through a name with\n"
       "several roots only the first root without 'ro' changes: a file that only\n"
       "a read-only root (or an archive) has is refused, and a file of the same\n"
       "name in a later root shows again once the writable one is removed.\n",
       "", 1, kAnyNumber, "at least one vesk path", RemoveCommand},
      {"mv", "mv VSRC VDST", "rename a file or directory through the mounts",
       "Rename VSRC to VDST, both vesk paths in the root writes go to; a file at\n"
       "VDST is replaced in one step. When VDST is a directory, VSRC goes into it\n"
       "under its own name. A directory is never replaced, and VDST's directory\n"
       "must exist. Between two names nothing is moved.\n",
       "", 2, 2, "two vesk paths", MoveCommand},
      {"prefdir", "prefdir ORG APP", "print (and make) the per-user folder of an application",
       "Print the folder the library gives an application for its user's files,\n"
       "making it when it is missing: %APPDATA%/ORG/APP/ on Windows,\n"
       "$XDG_DATA_HOME/ORG/APP/ or ~/.local/share/ORG/APP/ elsewhere.\n",
       "", 2, 2, "two names", PrefDirCommand},
      {"mounts", "mounts", "list the mounts: each name's roots and their options",
       "List what --mount mounted: one line per root, NAME DIR and its options\n"
       "in parentheses, the roots of a name in the order they are searched.\n",
       "", 0, 0, "no operands", MountsCommand},
      {"roots", "roots NAME", "list a name's roots: mount point, options, directory",
       "List the roots of the mounted NAME in the order they are searched, one\n"
       "line each as the library gives them: the name and the root's mount\n"
       "point, a tab, its options (ro, confined, nocase, nolinks), a tab, its\n"
       "directory.\n",
       "", 1, 1, "one name", RootsCommand},
      {"which", "which VPATH", "print the directory of the root a vesk path is read from",
       "Print the directory (or archive) of the first root that holds the\n"
       "entry at VPATH, the one reading it uses; exit 1 when no root holds it.\n",
       "", 1, 1, "one path", WhichCommand},
      {"help", "help [COMMAND]", "show this text, or the help of one command",
       "Show the overview of every command, or the help of COMMAND.\n", "", 0, 1,
       "at most one command", HelpCommand},
  };
  return commands;
}

// Compares whole names, case included, so "LS" or "sta" gives null. The result points into the
// static table and must not be freed.
const Command* FindCommand(const std::string& name) {
  for (const Command& command : Commands())
    if (name == command.name) return &command;
  return nullptr;
}

// Scores every row and keeps the lowest distance, then applies the limits in the last line. The
// second limit stops very short names from matching nearly anything: "c" is one edit from "cp",
// but 1 is not less than its length of 1, so the result is null. An empty name gets null for the
// same reason.
const Command* NearestCommand(const std::string& name) {
  const Command* nearest = nullptr;
  // Means nothing until nearest is set; the null test in the loop makes the first row count
  // whatever its distance.
  size_t best = 0;
  for (const Command& command : Commands()) {
    const size_t distance = EditDistance(name, command.name);
    // Strictly less, so on a tie the earlier row wins: "ct" is one edit from both "cat" and "cp",
    // and "cat" is given because it comes first in the table.
    if (nearest == nullptr || distance < best) {
      nearest = &command;
      best = distance;
    }
  }
  // Near: at most two edits, and fewer edits than the name has letters.
  return nearest != nullptr && best <= 2 && best < name.size() ? nearest : nullptr;
}

}  // namespace vesk
