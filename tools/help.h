// The overview (vesk --help) and each command's page (vesk COMMAND --help).
#ifndef VESK_HELP_H
#define VESK_HELP_H

#include <cstdio>

#include "commands.h"

namespace vesk {

void PrintOverview(std::FILE* to);

// "usage: vesk SYNOPSIS", the command's text and the exit codes.
void PrintCommandHelp(const Command& command, std::FILE* to);

}  // namespace vesk

#endif  // VESK_HELP_H
