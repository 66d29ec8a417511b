// vesk --help, the manual page (docs/vesk.1), the bash completion
// (tools/completion/vesk.bash) and the README tell of the same commands and
// options.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "tools/tool_runner.h"

#ifndef VESK_SOURCE_DIR
#error "VESK_SOURCE_DIR must name the top of the sources"
#endif

namespace veskfs::test {
namespace {

std::string Source(const std::string& relative) {
  std::ifstream file(U8(std::string(VESK_SOURCE_DIR) + "/" + relative), std::ios::binary);
  std::ostringstream text;
  text << file.rdbuf();
  return text.str();
}

// The manual page as it reads: roff's font changes gone, "\-" as "-".
std::string ManualText() {
  std::string text = Source("docs/vesk.1");
  std::string plain;
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '\\' && i + 1 < text.size()) {
      if (text[i + 1] == 'f' && i + 2 < text.size()) {
        i += 2;  // \fB, \fR, \fI
        continue;
      }
      if (text[i + 1] == '-' || text[i + 1] == 'e' || text[i + 1] == '&') {
        plain += text[i + 1] == '-' ? "-" : text[i + 1] == 'e' ? "\\" : "";
        ++i;
        continue;
      }
    }
    plain.push_back(text[i]);
  }
  return plain;
}

struct CommandPage {
  std::string name;
  std::string synopsis;  // "ls [-lb] [PATH]..."
  std::string letters;   // the one-letter options of its synopsis
};

// Every command of the overview, with its usage line from its own page.
std::vector<CommandPage> Commands(const VeskRunner& vesk) {
  std::vector<CommandPage> commands;
  std::istringstream overview(vesk.Run({"--help"}).out);
  std::string line;
  bool inCommands = false;
  while (std::getline(overview, line)) {
    if (line == "Commands:") {
      inCommands = true;
      continue;
    }
    if (!inCommands || line.empty()) {
      if (inCommands) break;
      continue;
    }
    if (line.rfind("  ", 0) != 0 || line[2] == ' ') continue;  // a continued summary
    CommandPage page;
    page.name = line.substr(2, line.find(' ', 2) - 2);
    const std::string usage = vesk.Run({"help", page.name}).out;
    page.synopsis = usage.substr(12, usage.find('\n') - 12);  // after "usage: vesk "
    for (size_t at = page.synopsis.find("[-"); at != std::string::npos;
         at = page.synopsis.find("[-", at + 1))
      page.letters += page.synopsis.substr(at + 2, page.synopsis.find(']', at) - at - 2);
    commands.push_back(page);
  }
  return commands;
}

class VeskManual : public ::testing::Test {
 protected:
  TempDir temp_;
  VeskRunner vesk_{temp_.path()};
};

TEST_F(VeskManual, EveryCommandAndOptionIsInTheManualTheCompletionAndTheReadme) {
  const std::vector<CommandPage> commands = Commands(vesk_);
  ASSERT_GE(commands.size(), 10u);
  const std::string manual = ManualText();
  const std::string completion = Source("tools/completion/vesk.bash");
  // The words the completion offers as commands, each between spaces.
  const size_t list = completion.find("commands=\"");
  ASSERT_NE(list, std::string::npos);
  const size_t from = list + 10;
  const std::string offered =
      " " + completion.substr(from, completion.find('"', from) - from) + " ";
  const std::string readme = Source("README.md");
  for (const CommandPage& command : commands) {
    SCOPED_TRACE(command.synopsis);
    EXPECT_NE(manual.find(".B " + command.synopsis + "\n"), std::string::npos);
    EXPECT_NE(offered.find(" " + command.name + " "), std::string::npos) << offered;
    EXPECT_NE(readme.find("vesk " + command.synopsis), std::string::npos);
    for (char letter : command.letters) {
      EXPECT_NE(completion.find(std::string(" -") + letter), std::string::npos) << letter;
      EXPECT_NE(manual.find(std::string("-") + letter), std::string::npos) << letter;
    }
  }
  for (const char* option : {"--mount", "--help", "-h", "--version", "ro", "confined", "nocase"}) {
    SCOPED_TRACE(option);
    EXPECT_NE(vesk_.Run({"--help"}).out.find(option), std::string::npos);
    EXPECT_NE(manual.find(option), std::string::npos);
    EXPECT_NE(completion.find(option), std::string::npos);
    EXPECT_NE(readme.find(option), std::string::npos);
  }
}

}  // namespace
}  // namespace veskfs::test
