// System paths as a shell names them: a ':' is part of a name, never where the
// library would split a path; a walk enters each directory once; and the
// messages that say why a path could not be used.
#include <gtest/gtest.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "support/temp_dir.h"
#include "tools/tool_runner.h"
#include "veskfs.h"

#ifdef _WIN32
#include <windows.h>
#endif

namespace veskfs::test {
namespace {

// Runs the vesk tool on files in a temporary directory and checks its exit code, its two output
// streams and what is left on disk. Most tests lay out a few files, run a table of commands in
// order, then compare the directory's listing to show that a failed command made nothing. Each
// test gets its own fixture object, so a layout never reaches the next test, but rows within one
// test share it. Cases that one platform cannot make are skipped there, at the top of the test.
class VeskPaths : public ::testing::Test {
 protected:
  // Declared before vesk_, whose initializer reads temp_.path(): members are initialized in the
  // order of their declaration.
  TempDir temp_;
  VeskRunner vesk_{temp_.path()};
};

TEST_F(VeskPaths, AColonIsPartOfAName) {
#ifdef _WIN32
  GTEST_SKIP() << "':' cannot be part of a file name on Windows (it names a stream there)";
#endif
  // a/b is there to be hit by mistake: if 'a:b' were split at the colon, cat would print "inside
  // a" and exit 0 instead of failing.
  temp_.WriteFile("a/b", "inside a\n");
  temp_.WriteFile("x:y", "colon\n");
  const struct {
    std::vector<std::string> args;
    int exitCode;
    std::string out;  // how standard output begins
  } cases[] = {
      {{"cat", temp_ / "a:b"}, 1, ""},  // not a/b
      {{"stat", temp_ / "a:"}, 1, ""},  // not a
      {{"stat", temp_ / "a:b"}, 1, ""},        {{"stat", temp_ / "x:y"}, 0, "file 6 "},
      {{"cat", temp_ / "x:y"}, 0, "colon\n"},  {{"cat", "x:y"}, 0, "colon\n"},
      {{"put", temp_ / "a:c/new.txt"}, 0, ""}, {{"ls", temp_ / "a:c"}, 0, "new.txt\n"},
  };
  // The order of the rows matters: put makes a:c/new.txt, and the ls row after it lists that
  // directory.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.args[0] + " " + c.args[1]);
    const ToolResult result = vesk_.Run(c.args, "made\n");
    EXPECT_EQ(result.exitCode, c.exitCode) << result;
    // Only the beginning is compared, as stat prints more after "file 6 ". An empty expectation
    // would match any output, which is why failing rows are checked for empty output on their own
    // below.
    EXPECT_EQ(result.out.substr(0, c.out.size()), c.out);
    if (c.exitCode != 0) {
      EXPECT_EQ(result.out, "");
    }
  }
  EXPECT_EQ(temp_.ReadFile("a:c/new.txt"), "made\n");
  // The full listing shows that a:c became one directory of that name, not a 'c' inside a/, and
  // that the failed lookups left nothing behind.
  EXPECT_EQ(temp_.Listing(), "a/\na/b\na:c/\na:c/new.txt\nx:y\n");
}

#ifdef _WIN32
// A drive letter that names no drive, or 0 when every letter is taken.
char UnusedDrive() {
  // Bit 0 stands for A, so Q is tested as 1 << 16; a clear bit means the letter names no drive.
  const DWORD drives = GetLogicalDrives();
  for (char letter = 'Q'; letter <= 'Z'; ++letter)
    if ((drives & (1u << (letter - 'A'))) == 0) return letter;
  return 0;
}
#endif

TEST_F(VeskPaths, ADriveRootIsADirectoryAndNeverTheWorkingDirectory) {
#ifndef _WIN32
  GTEST_SKIP() << "drive letters are Windows paths";
#else
  const std::string drive = temp_.path().substr(0, 2);  // the temporary directory's, "C:"
  for (const std::string& root : {drive + "/", drive + "\\"}) {
    const ToolResult result = vesk_.Run({"stat", root});
    EXPECT_EQ(result.exitCode, 0) << result;
    // rfind with position 0 can match only at the start, so this asks whether the output begins
    // with the word.
    EXPECT_EQ(result.out.rfind("directory ", 0), 0u) << root << ": " << result.out;
  }
  const char unused = UnusedDrive();
  // This comes after the root checks, so they still run on a machine with no free letter; only the
  // part below needs one.
  if (unused == 0) GTEST_SKIP() << "every drive letter from Q to Z is in use";
  // The letter is made a string first: adding a char to a literal would move a pointer, not join
  // text.
  const std::string missing = std::string(1, unused) + ":/new.txt";
  const ToolResult put = vesk_.Run({"put", missing}, "data");
  EXPECT_EQ(put.exitCode, 1) << put;
  EXPECT_NE(put.err.find("'" + missing + "'"), std::string::npos) << put;
  // Had the drive been dropped from the path, new.txt would have landed here, since the tool runs
  // in this directory.
  EXPECT_EQ(temp_.Listing(), "");  // nothing under the working directory
#endif
}

TEST_F(VeskPaths, TreeEntersEachDirectoryOnce) {
#ifdef _WIN32
  GTEST_SKIP() << "making a symbolic link needs a privilege on Windows";
#else
  temp_.WriteFile("data/a/f.txt", "f");
  // A link's target is taken from the directory that holds the link: '..' in data/a is data
  // itself, the start of the walk, and 'a' in data is data/a. The first would make an endless walk
  // if followed, the second a repeated one.
  std::filesystem::create_directory_symlink("..", U8(temp_ / "data/a/up"));
  std::filesystem::create_directory_symlink("a", U8(temp_ / "data/b"));
  const ToolResult result = vesk_.Run({"tree", "data"});
  EXPECT_EQ(result.exitCode, 0) << result;
  // a/ comes before b in the listing, so it is the one shown in full and b is reported as already
  // listed.
  EXPECT_EQ(result.out,
            "data\n"
            "  a/\n"
            "    f.txt\n"
            "    up/ (link to a directory already listed, not followed)\n"
            "  b/ (link to a directory already listed, not followed)\n");
  EXPECT_EQ(result.err, "");
  // The same walk through a mount of the directory.
  const ToolResult mounted = vesk_.Run({"--mount", "app:=" + temp_ / "data", "tree", "app:"});
  EXPECT_EQ(mounted.exitCode, 0) << mounted;
  EXPECT_EQ(mounted.out,
            "app:\n"
            "  a/\n"
            "    f.txt\n"
            "    up/ (link to a directory already listed, not followed)\n"
            "  b/ (link to a directory already listed, not followed)\n");
  EXPECT_EQ(mounted.err, "");
#endif
}

TEST_F(VeskPaths, MessagesSayTheRealReason) {
  temp_.WriteFile("file.txt", "x");
  temp_.MakeDir("have");
  const struct {
    std::vector<std::string> args;
    std::string message;  // part of what stderr must say
  } cases[] = {
      {{"cat", "app:x.txt"}, "cannot open 'app:x.txt' for reading: 'app:' is not mounted"},
      {{"cat", "app:x.txt"}, "--mount app:=DIR"},
      {{"resolve", "save:x"}, "'save:' is not mounted"},
      {{"cat", temp_ / "none/x.txt"}, "no such file or directory"},
      {{"ls", temp_ / "none"}, "cannot list '" + temp_ / "none" + "': no such file or directory"},
      {{"mkdir", temp_ / "have"},
       "cannot create directory '" + temp_ / "have" + "': already exists"},
      {{"mkdir", temp_ / "file.txt"}, "already exists"},
      {{"mkdir", temp_ / "none/sub"}, "': no such file or directory"},
      {{"mkdir", temp_ / "file.txt/sub"}, "': not a directory"},
      {{"--mount", "save:=" + temp_ / "none", "stat", "save:"},
       "cannot mount '" + temp_ / "none" + "' as 'save:': no such file or directory"},
  };
  // Some rows run the same command twice to look for two separate parts of its message. The two
  // mkdir rows below a missing parent and below a file tell 'no such file or directory' from 'not
  // a directory'.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.message);
    const ToolResult result = vesk_.Run(c.args);
    EXPECT_EQ(result.exitCode, 1) << result;
    EXPECT_EQ(result.out, "");
    EXPECT_NE(result.err.find(c.message), std::string::npos) << result;
    // A mount name already ends in ':', so a message that added another after it would show '::'.
    EXPECT_EQ(result.err.find("::"), std::string::npos) << result;
  }
  EXPECT_EQ(temp_.Listing(), "file.txt\nhave/\n");
}

TEST_F(VeskPaths, CopyIntoAMissingDirectoryMakesNothing) {
  temp_.WriteFile("src.txt", "s");
  const struct {
    std::string to;
    const char* message;
  } cases[] = {
      {temp_ / "newdir/", "cannot copy into '"},
      {"newdir/", "no such file or directory"},
      {"deeper/newdir\\", "no such file or directory"},
      {"src.txt/", "not a directory"},
  };
  // A separator at the end says the target is a directory. Without that rule 'newdir/' could be
  // taken for a new file called newdir, and 'src.txt/' for the source itself.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.to);
    const ToolResult result = vesk_.Run({"cp", "src.txt", c.to});
    EXPECT_EQ(result.exitCode, 1) << result;
    EXPECT_NE(result.err.find(c.message), std::string::npos) << result;
  }
  EXPECT_EQ(temp_.Listing(), "src.txt\n");
  // Into a directory that is there, under the source's name.
  temp_.MakeDir("there");
  // The same form of target now succeeds because the directory exists; the copy takes its last
  // name from the source, giving there/src.txt.
  const ToolResult result = vesk_.Run({"cp", "src.txt", "there/"});
  EXPECT_EQ(result.exitCode, 0) << result;
  EXPECT_EQ(temp_.ReadFile("there/src.txt"), "s");
}

// The empty path names nothing, for every command that takes a path.
TEST_F(VeskPaths, TheEmptyPathIsNoFile) {
  temp_.WriteFile("f.txt", "f");
  const std::string mount = "app:=" + temp_.path();
  // In the last row f.txt exists, yet nothing may be printed for it: an empty operand stops ls
  // before any output, unlike a missing path, past which it goes on.
  for (const std::vector<std::string>& args : {std::vector<std::string>{"cat", ""},
                                               {"ls", ""},
                                               {"tree", ""},
                                               {"stat", ""},
                                               {"put", ""},
                                               {"cp", "f.txt", ""},
                                               {"cp", "", "g.txt"},
                                               {"mkdir", ""},
                                               {"--mount", mount, "resolve", ""},
                                               {"ls", "f.txt", ""}}) {
    SCOPED_TRACE(args[args.size() - 2] + " '" + args.back() + "'");
    // Input is supplied so that put has data to write and can fail only for its path.
    const ToolResult result = vesk_.Run(args, "input");
    EXPECT_EQ(result.exitCode, 1) << result;
    EXPECT_EQ(result.out, "");
    EXPECT_NE(result.err.find("'': no such file or directory"), std::string::npos) << result;
  }
  EXPECT_FALSE(temp_.Exists("g.txt"));
}

// What a path is, told as stat tells it: a FIFO is 'other', a link shows its
// target, and a loop of links is one.
TEST_F(VeskPaths, LinksLoopsAndOtherEntries) {
#ifdef _WIN32
  GTEST_SKIP() << "FIFOs and symbolic links made by the test are POSIX ones";
#else
  namespace fs = std::filesystem;
  temp_.WriteFile("d/f.txt", "12345");
  fs::create_symlink("f.txt", U8(temp_ / "d/link"));
  // Each link is made before or without a look at its target, so the two can name each other and
  // form a loop.
  fs::create_symlink("loop2", U8(temp_ / "loop1"));
  fs::create_symlink("loop1", U8(temp_ / "loop2"));
  // '/' binds tighter than '+', so the closing quote is part of the joined path and ends the
  // shell's quoted word.
  ASSERT_EQ(std::system(("mkfifo '" + temp_ / "d/pipe'").c_str()), 0);
  const ToolResult listed = vesk_.Run({"ls", "-l", "d"});
  EXPECT_EQ(listed.exitCode, 0) << listed;
  const std::string file = vesk_.Run({"stat", "d/f.txt"}).out;
  // The expected lines are built from what stat prints, so times and modes need not be known in
  // advance. The link's line carries its target after the name, while its type is that of the file
  // it leads to.
  const std::string link = LongLine(vesk_.Run({"stat", "d/link"}).out, "link -> f.txt");
  const std::string pipe = vesk_.Run({"stat", "d/pipe"}).out;
  EXPECT_EQ(pipe.rfind("other 0 ", 0), 0u) << pipe;
  EXPECT_EQ(listed.out, LongLine(file, "f.txt") + link + LongLine(pipe, "pipe"));
  EXPECT_EQ(link.rfind("file", 0), 0u) << link;  // links are followed
  for (const char* command : {"cat", "stat", "ls"}) {
    SCOPED_TRACE(command);
    const ToolResult result = vesk_.Run({command, "loop1"});
    EXPECT_EQ(result.exitCode, 1) << result;
    EXPECT_NE(result.err.find("'loop1'"), std::string::npos) << result;
    EXPECT_NE(result.err.find(": too many levels of symbolic links\n"), std::string::npos)
        << result;
  }
#endif
}

// A directory deeper than the system's longest path: tree shows what it can
// and names the directory it could not list, with the reason.
TEST_F(VeskPaths, TreeNamesTheDirectoryPastTheLongestPath) {
#ifdef _WIN32
  GTEST_SKIP() << "the deep tree is made by a POSIX shell";
#else
  // Each level adds 201 characters with its separator, so 25 levels make 5025, past Linux's limit
  // of 4096 for a path, while each name stays below the usual limit of 255.
  const std::string part(200, 'd');
  // Made (and taken away) a step at a time, as no path reaches the bottom.
  const std::string make = "cd '" + temp_.path() + "' && mkdir deep && cd deep && for i in " +
                           "$(seq 25); do mkdir " + part + " && cd -P " + part + " || exit 1; done";
  // Set up before the tree is made, so that the removal also runs when the assertion below returns
  // early with only some levels made. It is destroyed before the fixture's temp_, which then finds
  // the deep tree gone.
  struct Remover {
    std::string command;
    ~Remover() { std::system(command.c_str()); }
  } remover{"rm -rf '" + temp_ / "deep'"};
  ASSERT_EQ(std::system(make.c_str()), 0);
  const ToolResult result = vesk_.Run({"tree", "deep"});
  EXPECT_EQ(result.exitCode, 1) << result.err;
  // The part that could be reached must still be printed, although the command fails in the end.
  EXPECT_EQ(result.out.rfind("deep\n  " + part + "/\n", 0), 0u);
  EXPECT_NE(result.err.find("cannot list 'deep/" + part + "/"), std::string::npos) << result.err;
  EXPECT_NE(result.err.find(std::string("': ") + veskfsErrorText(VESKFS_ERR_PATH_TOO_LONG)),
            std::string::npos)
      << result.err;
#endif
}

// Every failure ends with its reason, standard input's included.
TEST_F(VeskPaths, ReadingADirectoryAsInputSaysWhy) {
#ifdef _WIN32
  GTEST_SKIP() << "a directory cannot be a process's standard input on Windows";
#else
  temp_.MakeDir("dir");
  const ToolResult result = vesk_.RunReading(temp_ / "dir", {"put", "x.txt"});
  EXPECT_EQ(result.exitCode, 1) << result;
  // On POSIX a directory can be opened for reading and only the read fails, with EISDIR, so the
  // error comes up while put is taking its input. The target must not be left behind as an empty
  // file.
  EXPECT_NE(result.err.find("cannot read standard input: " + std::string(std::strerror(EISDIR))),
            std::string::npos)
      << result;
  EXPECT_FALSE(temp_.Exists("x.txt"));
#endif
}

}  // namespace
}  // namespace veskfs::test
