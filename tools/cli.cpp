#include "cli.h"

#include <veskfs.h>

#include <cstdio>
#include <string>
#include <vector>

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

// The long options, each matched whole or by a prefix that no other one
// shares (as getopt_long matches them): "--mo" is --mount.
constexpr const char* kLongOptions[] = {"atomic", "help", "mount", "version"};

// The long option "--NAME" or "--NAME=VALUE" stands for, or "" after printing
// the usage error why none (unknown, or a prefix of several).
std::string LongOption(const std::string& arg, int* status) {
  const std::string given = arg.substr(2, arg.find('=') - 2);
  std::vector<std::string> matches;
  for (const char* name : kLongOptions) {
    if (given == name) return name;
    if (!given.empty() && std::string(name).rfind(given, 0) == 0) matches.push_back(name);
  }
  if (matches.size() == 1) return matches.front();
  if (matches.empty()) {
    *status = UsageError("unknown option " + Quoted(arg));
  } else {
    std::string names;
    for (const std::string& name : matches) names += " '--" + name + "'";
    *status =
        UsageError("option " + Quoted("--" + given) + " is ambiguous; possibilities:" + names);
  }
  return std::string();
}

// Sorts the arguments; returns kOk, or the status of a usage error it printed.
int Parse(const std::vector<std::string>& args, CommandLine& line) {
  bool optionsEnded = false;
  for (size_t i = 0; i < args.size(); ++i) {
    const std::string& arg = args[i];
    if (!optionsEnded && arg.size() > 1 && arg[0] == '-') {
      if (arg == "--") {
        optionsEnded = true;
      } else if (arg == "-h") {
        line.help = true;
      } else if (arg[1] == '-') {
        int status = kOk;
        const std::string option = LongOption(arg, &status);
        if (option.empty()) return status;
        const size_t equals = arg.find('=');
        if (option != "mount" && equals != std::string::npos)
          return UsageError("option '--" + option + "' takes no value");
        if (option == "atomic") {
          line.letterOptions.push_back("-a");  // put's -a
        } else if (option == "help") {
          line.help = true;
        } else if (option == "version") {
          line.version = true;
        } else if (equals != std::string::npos) {
          line.mounts.push_back(arg.substr(equals + 1));
        } else {
          if (i + 1 >= args.size()) return UsageError("--mount needs NAME=DIR");
          line.mounts.push_back(args[++i]);
        }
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
  // With no command nothing is allowed, so the first letter is the one reported.
  const std::string allowed = command != nullptr ? command->flags : "";
  for (const std::string& option : line.letterOptions) {
    // Starts past the dash. For ls, "-lx" accepts 'l' and then reports "-x".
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
  // The empty path names nothing, on every OS (the library would take it as
  // the working directory in some calls and refuse it in others).
  if (std::string(command->name) != "help") {
    for (const std::string& operand : line.call.operands)
      if (operand.empty())
        return Fail("cannot access '': " + std::string(veskfsErrorText(VESKFS_ERR_NOT_FOUND)));
  }
  return command->run(line.call);
}

}  // namespace

int RunTool(const std::vector<std::string>& args) {
  IgnoreBrokenPipeSignal();
  return FinishOutput(Run(args));
}

}  // namespace vesk
