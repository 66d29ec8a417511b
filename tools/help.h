// The overview (vesk --help) and each command's page (vesk COMMAND --help).
#ifndef VESK_HELP_H
#define VESK_HELP_H

#include "commands.h"

namespace vesk {

// Both to standard output.
void PrintOverview();

// "usage: vesk SYNOPSIS", the command's text and the exit codes.
void PrintCommandHelp(const Command& command);

}  // namespace vesk

#endif  // VESK_HELP_H
