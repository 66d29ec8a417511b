// The command line: options (anywhere before "--", as GNU tools take them),
// the command and its operands; then the mounts are made and the command runs.
#ifndef VESK_CLI_H
#define VESK_CLI_H

#include <string>
#include <vector>

namespace vesk {

// Runs vesk with its arguments (UTF-8, without the program's name); returns
// the exit status.
int RunTool(const std::vector<std::string>& args);

}  // namespace vesk

#endif  // VESK_CLI_H
