#include "cli.h"

#include <veskfs.h>

#include <cstdio>

#include "commands.h"
#include "help.h"
#include "messages.h"
#include "mounts.h"
#include "os.h"
#include "output.h"

namespace vesk {
namespace {

struct CommandLine {
  bool help = false;
  bool version = false;
  std::vector<std::string> mounts;         // each NAME=DIR, in order
  std::vector<std::string> letterOptions;  // "-l", checked once the command is known
  std::string command;
  bool hasCommand = false;
  Invocation call;
};

bool StartsWith(const std::string& text, const char* prefix) {
  return text.rfind(prefix, 0) == 0;
}

// Sorts the arguments; returns kOk, or the status of a usage error it printed.
int Parse(const std::vector<std::string>& args, CommandLine& line) {
  bool optionsEnded = false;
  for (size_t i = 0; i < args.size(); ++i) {
    const std::string& arg = args[i];
    if (!optionsEnded && arg.size() > 1 && arg[0] == '-') {
      if (arg == "--") {
        optionsEnded = true;
      } else if (arg == "--help" || arg == "-h") {
        line.help = true;
      } else if (arg == "--version") {
        line.version = true;
      } else if (arg == "--mount") {
        if (i + 1 >= args.size()) return UsageError("--mount needs NAME=DIR");
        line.mounts.push_back(args[++i]);
      } else if (StartsWith(arg, "--mount=")) {
        line.mounts.push_back(arg.substr(8));
      } else if (StartsWith(arg, "--")) {
        return UsageError("unknown option " + Quoted(arg));
      } else {
        line.letterOptions.push_back(arg);
      }
      continue;
    }
    if (!line.hasCommand) {
      line.command = arg;
      line.hasCommand = true;
    } else {
      line.call.operands.push_back(arg);
    }
  }
  return kOk;
}

int UnknownCommand(const std::string& name) {
  const Command* nearest = NearestCommand(name);
  return UsageError("unknown command " + Quoted(name) +
                    (nearest != nullptr
                         ? std::string(" (did you mean ") + Quoted(nearest->name) + "?)"
                         : std::string()));
}

// Each letter of each "-xy" must be one the command takes.
int CheckLetters(const CommandLine& line, const Command* command, Invocation& call) {
  const std::string allowed = command != nullptr ? command->flags : "";
  for (const std::string& option : line.letterOptions) {
    for (size_t k = 1; k < option.size(); ++k) {
      if (allowed.find(option[k]) == std::string::npos)
        return UsageError("unknown option " + Quoted(std::string("-") + option[k]) +
                          (command != nullptr ? " for " + Quoted(command->name) : ""));
      call.flags.push_back(option[k]);
    }
  }
  return kOk;
}

int Run(const std::vector<std::string>& args) {
  CommandLine line;
  if (const int status = Parse(args, line); status != kOk) return status;
  if (line.version) {
    Print("vesk %s\n", VESKFS_VERSION_STRING);
    return kOk;
  }
  const Command* command = line.hasCommand ? FindCommand(line.command) : nullptr;
  if (line.help) {
    if (line.hasCommand && command == nullptr) return UnknownCommand(line.command);
    if (command != nullptr && std::string(command->name) != "help") {
      PrintCommandHelp(*command);
    } else {
      PrintOverview();
    }
    return kOk;
  }
  if (!line.hasCommand) {
    if (!line.letterOptions.empty()) return CheckLetters(line, nullptr, line.call);
    return UsageError("no command given");
  }
  if (command == nullptr) return UnknownCommand(line.command);
  if (const int status = CheckLetters(line, command, line.call); status != kOk) return status;
  const size_t count = line.call.operands.size();
  if (count < command->minOperands || count > command->maxOperands) {
    std::fprintf(stderr, "vesk: %s takes %s\nusage: vesk %s\nTry 'vesk %s --help'.\n",
                 command->name, command->operandsText, command->synopsis, command->name);
    return kUsage;
  }
  for (const std::string& mount : line.mounts)
    if (const int status = AddMount(mount); status != kOk) return status;
  return command->run(line.call);
}

}  // namespace

int RunTool(const std::vector<std::string>& args) {
  IgnoreBrokenPipeSignal();
  return FinishOutput(Run(args));
}

}  // namespace vesk
