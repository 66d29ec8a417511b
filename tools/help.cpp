/*
 * Prints the help: an overview of the whole program, or one command's page. The command lines,
 * synopses and page texts come from the table behind Commands(), while the options and the exit
 * status lines are fixed texts here. HelpCommand chooses between the two printers and, for an
 * unknown name, reports a usage error with a suggestion if there is one.
 */
#include "help.h"

#include <algorithm>
#include <cstring>
#include <string>

#include "messages.h"
#include "output.h"

namespace vesk {
namespace {

// Written by hand, unlike the command list, so a change to an option has to be made here too. The
// exit codes are repeated in kExitText; keep the two in step.
const char kOptionsText[] =
    "Options (anywhere before '--'):\n"
    "  --mount NAME=DIR[:OPTIONS]\n"
    "                   mount the system directory DIR under NAME (as app:=data);\n"
    "                   DIR may be an archive (zip, 7z, ISO, PAK, ...), mounted\n"
    "                   read-only.\n"
    "                   NAME is one word and its ':'. OPTIONS, comma-separated:\n"
    "                     ro        nothing is written there\n"
    "                     confined  a path's '.' and '..' are worked out as text\n"
    "                               and may not climb above DIR; a path that\n"
    "                               starts with '/' or a drive is refused.\n"
    "                               A symbolic link is followed only where it\n"
    "                               stays inside DIR.\n"
    "                     nocase    names are found whatever their case\n"
    "                     nolinks   no symbolic link is followed\n"
    "                     prepend   search DIR before the NAME's earlier roots\n"
    "                   NAME/POINT/ (or NAME:POINT/) mounts DIR at the mount\n"
    "                   point POINT inside NAME, as app/textures/hd/=DIR.\n"
    "                   A NAME given again adds DIR as a further root, searched\n"
    "                   after the earlier ones; writes go to the first root that\n"
    "                   is not read-only. A PATH that starts with a mounted NAME\n"
    "                   is a vesk path.\n"
    "  --help, -h       show this text, or 'vesk COMMAND --help' for one command\n"
    "  --version        print the library version\n"
    "  --               end of the options: what follows is a command or a path\n"
    "\n"
    "Paths are UTF-8; '\\' is taken as '/'; '-' is standard input or output\n"
    "where a command says so; '' names nothing.\n"
    "\n"
    "Exit status:\n"
    "  0  the command did what it was asked\n"
    "  1  it failed; the message on standard error says what and on which path\n"
    "  2  bad usage: unknown command or option, missing or extra arguments\n";

// The end of every command's page.
const char kExitText[] = "Exit status: 0 done, 1 failed (see the message), 2 bad usage.\n";

}  // namespace

void PrintOverview() {
  Print("usage: vesk [--mount NAME=DIR[:OPTIONS]]... COMMAND [ARGS]\n\nCommands:\n");
  // The summaries line up after the longest synopsis, and so do their later
  // lines under their first.
  size_t width = 16;
  // 16 is the least width; the longest synopsis now, that of ls, has 18 characters and sets it.
  for (const Command& command : Commands()) width = std::max(width, std::strlen(command.synopsis));
  for (const Command& command : Commands()) {
    std::string summary = command.summary;
    // A continued line is indented by the two leading spaces, the column and the space after it:
    // 18 + 3 = 21. The search goes on behind the newline just handled, so each one is indented
    // once.
    for (size_t at = summary.find('\n'); at != std::string::npos; at = summary.find('\n', at + 1))
      summary.insert(at + 1, width + 3, ' ');
    // The '*' in the format takes an int, hence the cast from size_t.
    Print("  %-*s %s\n", static_cast<int>(width), command.synopsis, summary.c_str());
  }
  Print("\n%s", kOptionsText);
}

void PrintCommandHelp(const Command& command) {
  // The texts go in as arguments, not as the format, so the %APPDATA% in prefdir's help is printed
  // as it stands.
  Print("usage: vesk %s\n%s%s", command.synopsis, command.help, kExitText);
}

int HelpCommand(const Invocation& call) {
  if (call.operands.empty()) {
    PrintOverview();
    return kOk;
  }
  const std::string& name = call.operands[0];
  const Command* command = FindCommand(name);
  if (command == nullptr) {
    // Null when no name is close enough, and then the message ends without a suggestion; "help ct"
    // asks about "cat".
    const Command* nearest = NearestCommand(name);
    return UsageError("no help for " + Quoted(name) + ": there is no such command" +
                      (nearest != nullptr
                           ? std::string(" (did you mean ") + Quoted(nearest->name) + "?)"
                           : std::string()));
  }
  PrintCommandHelp(*command);
  return kOk;
}

}  // namespace vesk
