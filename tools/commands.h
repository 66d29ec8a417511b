// The commands: each one's name, the operands it takes, its help, and the
// function that runs it. The table is in command_table.cpp; each family of
// commands lives in a file of its own (file_commands.cpp, list_commands.cpp,
// info_commands.cpp, ...).
#ifndef VESK_COMMANDS_H
#define VESK_COMMANDS_H

#include <cstddef>
#include <string>
#include <vector>

namespace vesk {

// What the command line handed one command.
struct Invocation {
  std::vector<std::string> operands;
  std::string flags;  // the one-letter options given, as "l"
  bool Has(char flag) const { return flags.find(flag) != std::string::npos; }
};

// maxOperands of a command that takes any number.
constexpr size_t kAnyNumber = static_cast<size_t>(-1);

struct Command {
  const char* name;
  const char* synopsis;  // after "vesk ": "ls [-l] PATH"
  const char* summary;   // for the overview; a '\n' starts a continued line
  const char* help;      // the command's own page, after its usage line
  const char* flags;     // the one-letter options it takes
  size_t minOperands;
  size_t maxOperands;
  const char* operandsText;  // for "cat takes one path"
  int (*run)(const Invocation&);
};

// Every command, in the order the overview lists them.
const std::vector<Command>& Commands();

// The command of that name; null when there is none.
const Command* FindCommand(const std::string& name);

// The command whose name is nearest to a mistyped one; null when none is near.
const Command* NearestCommand(const std::string& name);

// file_commands.cpp
int CatCommand(const Invocation& call);
int PutCommand(const Invocation& call);
int CopyCommand(const Invocation& call);
// list_commands.cpp
int ListCommand(const Invocation& call);
int TreeCommand(const Invocation& call);
// info_commands.cpp
int StatCommand(const Invocation& call);
int ResolveCommand(const Invocation& call);
int MakeDirectoryCommand(const Invocation& call);
int MountsCommand(const Invocation& call);
int RootsCommand(const Invocation& call);
int WhichCommand(const Invocation& call);
// help.cpp
int HelpCommand(const Invocation& call);
// tree_commands.cpp
int RemoveCommand(const Invocation& call);
int MoveCommand(const Invocation& call);
int PrefDirCommand(const Invocation& call);

}  // namespace vesk

#endif  // VESK_COMMANDS_H
