// vesk: try the veskfs library from a shell. It uses only the public header,
// as a host program would.
//
// A path whose text up to its first ':' is a name given with --mount is a vesk
// path and goes through the mount table (files through stream stubs); any other
// path is a system path and goes through directory and file handles.
#include <veskfs.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#ifdef _WIN32
#include <fcntl.h>
#include <io.h>
#include <windows.h>
#else
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace {

constexpr int kOk = 0;
constexpr int kFailed = 1;
constexpr int kUsage = 2;
constexpr uint32_t kChunk = 64 * 1024;

const char kUsageText[] =
    "usage: vesk [--mount NAME=DIR]... COMMAND [ARGS]\n"
    "\n"
    "Commands:\n"
    "  cat PATH         write a file to standard output\n"
    "  put PATH         write standard input into a file, making missing directories\n"
    "  cp SRC DST       copy a file (into DST when it is a directory), making\n"
    "                   missing directories for DST\n"
    "  stat PATH        print 'file', 'directory' or 'missing'\n"
    "  ls [-l] PATH     list a directory; directories end in '/', -l adds the kind\n"
    "  tree PATH        list a directory and everything below it\n"
    "  resolve VPATH    print the system path of a vesk path\n"
    "  mkdir PATH       create one directory (its parent must exist)\n"
    "\n"
    "Options:\n"
    "  --mount NAME=DIR mount the system directory DIR under NAME (as app:=data);\n"
    "                   may be repeated, each NAME once. A PATH that starts with a\n"
    "                   mounted NAME is a vesk path.\n"
    "  --help           show this text, or 'vesk COMMAND --help' for one command\n"
    "  --version        print the library version\n"
    "\n"
    "Paths are UTF-8; '\\' is taken as '/'.\n"
    "\n"
    "Exit status:\n"
    "  0  the command did what it was asked\n"
    "  1  it failed; the message on standard error says what and on which path\n"
    "  2  bad usage: unknown command or option, missing or extra arguments\n";

// The end of every command's --help.
const char kExitText[] = "Exit status: 0 done, 1 failed (see the message), 2 bad usage.\n";

struct CommandHelp {
  const char* name;
  const char* text;
};

const CommandHelp kCommandHelp[] = {
    {"cat", "usage: vesk cat PATH\nWrite the file at PATH to standard output.\n"},
    {"put",
     "usage: vesk put PATH\nWrite standard input into the file at PATH, replacing it;\n"
     "missing directories on the way are made.\n"},
    {"cp",
     "usage: vesk cp SRC DST\nCopy the file SRC to DST; either may be a vesk path. When DST is a\n"
     "directory the copy goes into it under the name of SRC. Missing directories\n"
     "for DST are made; a file that is SRC itself is refused. The copy runs in\n"
     "64 KiB chunks; for files of 8 MiB and more a progress line is shown on\n"
     "standard error when it is a terminal.\n"},
    {"stat", "usage: vesk stat PATH\nPrint 'file', 'directory' or 'missing'.\n"},
    {"ls",
     "usage: vesk ls [-l] PATH\nList the entries of a directory, sorted; directories end in '/'.\n"
     "-l puts the kind ('dir' or 'file') before each name.\n"},
    {"tree", "usage: vesk tree PATH\nList a directory and everything below it, indented.\n"},
    {"resolve",
     "usage: vesk resolve VPATH\nPrint the system path that a vesk path stands for; exit 1 when\n"
     "it selects no mount.\n"},
    {"mkdir",
     "usage: vesk mkdir PATH\nCreate one directory; fails when it exists or its parent is "
     "missing.\n"},
};

struct Mount {
  std::string name;
  std::string dir;
};

std::vector<Mount> gMounts;

int Fail(const std::string& message) {
  std::fprintf(stderr, "vesk: %s\n", message.c_str());
  return kFailed;
}

int UsageError(const std::string& message) {
  std::fprintf(stderr, "vesk: %s\nTry 'vesk --help'.\n", message.c_str());
  return kUsage;
}

// Mount names are compared as the library compares them: exactly, after
// '\\' -> '/'.
std::string Slashed(std::string text) {
  std::replace(text.begin(), text.end(), '\\', '/');
  return text;
}

bool IsMounted(const std::string& name) {
  return std::any_of(gMounts.begin(), gMounts.end(),
                     [&](const Mount& m) { return Slashed(m.name) == Slashed(name); });
}

bool IsVeskPath(const std::string& path) {
  const size_t colon = path.find(':');
  return colon != std::string::npos && IsMounted(path.substr(0, colon + 1));
}

// The system path a vesk path stands for, sized by the length protocol: ask
// for the length first, then fetch it with room for the terminator.
std::string Resolve(const std::string& veskPath) {
  const uint32_t length = veskFSVeskToSyspath(veskPath.c_str(), nullptr, 0);
  if (length == 0) return std::string();
  std::vector<char> buffer(length + 1);
  veskFSVeskToSyspath(veskPath.c_str(), buffer.data(), length + 1);
  return std::string(buffer.data(), length);
}

std::string SystemPath(const std::string& path) {
  return IsVeskPath(path) ? Resolve(path) : path;
}

// An open file, either a file handle or a stream stub.
class Stream {
 public:
  Stream() = default;
  explicit Stream(veskfsFileHandle* file) : file_(file) {}
  explicit Stream(StreamStub* stub) : stub_(stub) {}
  Stream(Stream&& other) noexcept { *this = std::move(other); }
  Stream& operator=(Stream&& other) noexcept {
    std::swap(file_, other.file_);
    std::swap(stub_, other.stub_);
    return *this;
  }
  ~Stream() {
    if (file_ != nullptr) veskfsCloseFile(file_);
    if (stub_ != nullptr) veskFSDeleteStub(stub_);
  }
  explicit operator bool() const { return file_ != nullptr || stub_ != nullptr; }

  // Whether a read has met the end of the file: a read that gave 0 bytes
  // without it has failed.
  bool AtEnd() {
    return file_ != nullptr ? veskfsError(file_) != 0 : stub_->error(stub_->file) != 0;
  }

  uint32_t Read(void* buffer, uint32_t count) {
    return file_ != nullptr ? veskfsRead(file_, buffer, count)
                            : stub_->read(stub_->file, buffer, count);
  }
  uint32_t Write(const void* buffer, uint32_t count) {
    return file_ != nullptr ? veskfsWrite(file_, buffer, count)
                            : stub_->write(stub_->file, buffer, count);
  }
  // The size, from a seek to the end; the position is put back at the start.
  int32_t Size() {
    int32_t size = -1;
    if (file_ != nullptr) {
      if (veskfsSeek(file_, 0, 2) == 0) size = veskfsTell(file_);
      veskfsSeek(file_, 0, 0);
    } else {
      if (stub_->seek(stub_->file, 0, 2) == 0) size = stub_->tell(stub_->file);
      stub_->seek(stub_->file, 0, 0);
    }
    return size;
  }

 private:
  veskfsFileHandle* file_ = nullptr;
  StreamStub* stub_ = nullptr;
};

Stream OpenForReading(const std::string& path) {
  if (IsVeskPath(path)) return Stream(veskFSCreateStub(path.c_str(), 0));
  // A full path is split at its last separator; a bare name is a file in the
  // working directory and is given one.
  const std::string full = path.find_first_of("/\\") == std::string::npos ? "./" + path : path;
  return Stream(veskfsCreateFile(full.c_str(), 0));
}

// Opens for writing (mode 1), making missing directories. A file that does not
// exist yet is opened inside its nearest existing ancestor directory.
Stream OpenForWriting(const std::string& path) {
  if (IsVeskPath(path)) return Stream(veskFSCreateStub(path.c_str(), 1));
  std::string text = path;
  std::replace(text.begin(), text.end(), '\\', '/');
  if (veskfsFileHandle* file = veskfsCreateFile(text.c_str(), 1)) return Stream(file);
  // Try each ancestor, nearest first; a relative path ends at ".".
  for (size_t cut = text.rfind('/');; cut = text.rfind('/', cut - 1)) {
    const bool top = cut == std::string::npos;
    const std::string ancestor = top ? "." : cut == 0 ? "/" : text.substr(0, cut);
    if (veskfsDirHandle* dir = veskfsOpenDir(ancestor.c_str())) {
      veskfsFileHandle* file = veskfsCreateFileIndir(dir, text.c_str() + (top ? 0 : cut + 1), 1);
      veskfsCloseDir(dir);
      return Stream(file);
    }
    if (top || cut == 0) break;
  }
  return Stream();
}

bool WriteAll(Stream& out, const char* data, uint32_t count) {
  return out.Write(data, count) == count;
}

const char* KindOf(const std::string& systemPath);

// Why a path cannot be read: the library says only that it failed, so the
// tool looks at what is there.
std::string WhyNotReadable(const std::string& path) {
  const std::string kind = KindOf(SystemPath(path));
  if (kind == "missing") return "no such file";
  if (kind == "directory") return "it is a directory";
  return "the system refused to open it";
}

// Why a file cannot be made at a path: it is a directory, or the nearest
// existing entry on the way is a file.
std::string WhyNotWritable(const std::string& path) {
  std::string text = Slashed(SystemPath(path));
  if (std::string(KindOf(text)) == "directory") return "it is a directory";
  while (!text.empty() && text.back() == '/') text.pop_back();
  for (size_t cut = text.rfind('/'); cut != std::string::npos && cut > 0;
       cut = text.rfind('/', cut - 1)) {
    const std::string ancestor = text.substr(0, cut);
    const std::string kind = KindOf(ancestor);
    if (kind == "file") return "'" + ancestor + "' is a file, not a directory";
    if (kind == "directory") break;
  }
  return "the system refused to create it";
}

int Cat(const std::string& path) {
  Stream in = OpenForReading(path);
  if (!in) return Fail("cannot open '" + path + "' for reading: " + WhyNotReadable(path));
  std::vector<char> buffer(kChunk);
  for (;;) {
    const uint32_t got = in.Read(buffer.data(), kChunk);
    if (got == 0) break;
    if (std::fwrite(buffer.data(), 1, got, stdout) != got) return Fail("cannot write output");
  }
  if (!in.AtEnd()) return Fail("cannot read '" + path + "'");
  return std::fflush(stdout) == 0 ? kOk : Fail("cannot write output");
}

int Put(const std::string& path) {
  Stream out = OpenForWriting(path);
  if (!out) return Fail("cannot open '" + path + "' for writing: " + WhyNotWritable(path));
  std::vector<char> buffer(kChunk);
  size_t got;
  while ((got = std::fread(buffer.data(), 1, kChunk, stdin)) > 0) {
    if (!WriteAll(out, buffer.data(), static_cast<uint32_t>(got)))
      return Fail("cannot write to '" + path + "'");
  }
  if (std::ferror(stdin)) return Fail("cannot read standard input");
  return kOk;
}

bool StderrIsTerminal() {
#ifdef _WIN32
  return _isatty(_fileno(stderr)) != 0;
#else
  return isatty(STDERR_FILENO) != 0;
#endif
}

// Whether two system paths name one existing file (so that copying one onto
// the other would empty it first).
bool SameFile(const std::string& a, const std::string& b) {
#ifdef _WIN32
  struct Identity {
    bool ok = false;
    BY_HANDLE_FILE_INFORMATION info{};
  };
  auto identify = [](const std::string& path) {
    Identity id;
    const int units = MultiByteToWideChar(CP_UTF8, 0, path.c_str(), -1, nullptr, 0);
    if (units <= 0) return id;
    std::wstring wide(static_cast<size_t>(units), L'\0');
    MultiByteToWideChar(CP_UTF8, 0, path.c_str(), -1, &wide[0], units);
    const HANDLE file = CreateFileW(wide.c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                                    OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    if (file == INVALID_HANDLE_VALUE) return id;
    id.ok = GetFileInformationByHandle(file, &id.info) != 0;
    CloseHandle(file);
    return id;
  };
  const Identity x = identify(a);
  const Identity y = identify(b);
  return x.ok && y.ok && x.info.dwVolumeSerialNumber == y.info.dwVolumeSerialNumber &&
         x.info.nFileIndexHigh == y.info.nFileIndexHigh &&
         x.info.nFileIndexLow == y.info.nFileIndexLow;
#else
  struct stat x {};
  struct stat y {};
  return stat(a.c_str(), &x) == 0 && stat(b.c_str(), &y) == 0 && x.st_dev == y.st_dev &&
         x.st_ino == y.st_ino;
#endif
}

// The last component of a path: what cp names a file copied into a directory.
std::string BaseName(const std::string& path) {
  std::string text = Slashed(path);
  while (!text.empty() && text.back() == '/') text.pop_back();
  const size_t cut = text.find_last_of(IsVeskPath(text) ? "/:" : "/");
  return cut == std::string::npos ? text : text.substr(cut + 1);
}

// A line on standard error, rewritten in place, while a large copy runs; only
// on a terminal, where someone watches it.
class Progress {
 public:
  explicit Progress(int32_t size) : terminal_(StderrIsTerminal()), size_(size) {}

  void Update(uint64_t copied) {
    if (!terminal_) return;
    if (size_ >= 0) {
      if (size_ < kFrom) return;
      const int percent = static_cast<int>(copied * 100 / static_cast<uint64_t>(size_));
      if (percent == last_) return;
      last_ = percent;
      std::fprintf(stderr, "\rvesk: copied %llu of %ld bytes (%d%%)",
                   static_cast<unsigned long long>(copied), static_cast<long>(size_), percent);
    } else {
      // Too large for the library to tell the size: bytes only.
      const int step = static_cast<int>(copied / kFrom);
      if (step == 0 || step == last_) return;
      last_ = step;
      std::fprintf(stderr, "\rvesk: copied %llu bytes", static_cast<unsigned long long>(copied));
    }
    shown_ = true;
  }
  ~Progress() {
    if (shown_) std::fputc('\n', stderr);
  }

 private:
  static constexpr int32_t kFrom = 8 * 1024 * 1024;  // smaller copies are over at once
  bool terminal_;
  int32_t size_;
  int last_ = -1;
  bool shown_ = false;
};

int Copy(const std::string& from, const std::string& given) {
  Stream in = OpenForReading(from);
  if (!in) return Fail("cannot open '" + from + "' for reading: " + WhyNotReadable(from));
  // Into a directory, under the source's name.
  std::string to = given;
  if (std::string(KindOf(SystemPath(given))) == "directory") {
    const char last = Slashed(given).back();
    to = given + (last == '/' || last == ':' ? "" : "/") + BaseName(from);
  }
  if (SameFile(SystemPath(from), SystemPath(to)))
    return Fail("'" + from + "' and '" + to + "' are the same file");
  Stream out = OpenForWriting(to);
  if (!out) return Fail("cannot open '" + to + "' for writing: " + WhyNotWritable(to));
  Progress progress(in.Size());
  std::vector<char> buffer(kChunk);
  uint64_t copied = 0;
  for (;;) {
    const uint32_t got = in.Read(buffer.data(), kChunk);
    if (got == 0) break;
    if (!WriteAll(out, buffer.data(), got)) return Fail("cannot write to '" + to + "'");
    copied += got;
    progress.Update(copied);
  }
  if (!in.AtEnd()) return Fail("cannot read '" + from + "'");
  return kOk;
}

// "file", "directory" or "missing" for a system path.
const char* KindOf(const std::string& systemPath) {
  if (systemPath.empty()) return "missing";
  if (veskfsDirHandle* dir = veskfsOpenDir(systemPath.c_str())) {
    veskfsCloseDir(dir);
    return "directory";
  }
  std::string text = systemPath;
  std::replace(text.begin(), text.end(), '\\', '/');
  const size_t slash = text.rfind('/');
  const std::string parent = slash == std::string::npos ? "." : text.substr(0, slash + 1);
  const std::string name = slash == std::string::npos ? text : text.substr(slash + 1);
  veskfsDirHandle* dir = veskfsOpenDir(parent.c_str());
  if (dir == nullptr) return "missing";
  veskfsBool exists = 0;
  const bool answered = veskfsIsFileExist(dir, name.c_str(), &exists) != 0;
  veskfsCloseDir(dir);
  return answered && exists ? "file" : "missing";
}

int Stat(const std::string& path) {
  std::printf("%s\n", KindOf(SystemPath(path)));
  return kOk;
}

struct Entry {
  std::string name;
  bool isDirectory;
};

// Entries sort by name, without the '/' that marks a directory: docs/ comes
// before docs-old.txt, as it does in ls.
bool ByName(const Entry& a, const Entry& b) {
  const size_t aLength = a.name.size() - (a.isDirectory ? 1 : 0);
  const size_t bLength = b.name.size() - (b.isDirectory ? 1 : 0);
  return a.name.compare(0, aLength, b.name, 0, bLength) < 0;
}

// The entries of an enumeration, by full name, sorted: the OS's order is its
// own.
std::vector<Entry> Collect(veskfsEnumHandle* walk) {
  std::vector<Entry> entries;
  while (veskfsMoveNext(walk)) {
    char* name = nullptr;
    if (!veskfsGetFullName(walk, &name)) continue;
    entries.push_back({name, veskfsIsDirectory(walk) != 0});
    veskfsFreeName(name);
  }
  std::sort(entries.begin(), entries.end(), ByName);
  return entries;
}

int List(const std::string& path, bool longForm) {
  std::string dir = SystemPath(path);
  if (dir.empty()) return Fail("'" + path + "' selects no mount");
  std::replace(dir.begin(), dir.end(), '\\', '/');
  if (dir.back() != '/') dir.push_back('/');
  veskfsEnumHandle* walk = veskfsCreateEnum(dir.c_str());
  if (walk == nullptr) return Fail("cannot list '" + path + "': not a directory");
  for (const Entry& entry : Collect(walk)) {
    if (longForm) std::printf("%-4s ", entry.isDirectory ? "dir" : "file");
    std::printf("%s\n", entry.name.c_str());
  }
  veskfsCloseEnum(walk);
  return kOk;
}

// Walks relative to one directory handle, as a host would: each directory's full
// name is handed back to veskfsCreateEnumIndir.
bool Walk(veskfsDirHandle* dir, const std::string& relative, int depth) {
  veskfsEnumHandle* walk = veskfsCreateEnumIndir(dir, relative.c_str());
  if (walk == nullptr) return false;
  const std::vector<Entry> entries = Collect(walk);
  veskfsCloseEnum(walk);
  bool ok = true;
  for (const Entry& entry : entries) {
    const std::string shown = entry.name.substr(relative.size());
    std::printf("%*s%s\n", 2 * depth, "", shown.c_str());
    if (entry.isDirectory) ok = Walk(dir, entry.name, depth + 1) && ok;
  }
  return ok;
}

int Tree(const std::string& path) {
  const std::string systemPath = SystemPath(path);
  if (systemPath.empty()) return Fail("'" + path + "' selects no mount");
  veskfsDirHandle* dir = veskfsOpenDir(systemPath.c_str());
  if (dir == nullptr) return Fail("cannot list '" + path + "': not a directory");
  std::printf("%s\n", path.c_str());
  const bool ok = Walk(dir, "", 1);
  veskfsCloseDir(dir);
  return ok ? kOk : Fail("part of '" + path + "' could not be listed");
}

int ResolveCommand(const std::string& path) {
  const std::string systemPath = Resolve(path);
  if (systemPath.empty()) return Fail("'" + path + "' selects no mount");
  std::printf("%s\n", systemPath.c_str());
  return kOk;
}

int MakeDirectory(const std::string& path) {
  const std::string systemPath = SystemPath(path);
  if (systemPath.empty()) return Fail("'" + path + "' selects no mount");
  if (veskFSCreateDirectory(systemPath.c_str()) != 1)
    return Fail("cannot create directory '" + path + "' (it exists or its parent is missing)");
  return kOk;
}

const char* HelpFor(const std::string& command) {
  for (const CommandHelp& help : kCommandHelp)
    if (command == help.name) return help.text;
  return nullptr;
}

int Run(const std::vector<std::string>& args) {
  size_t i = 0;
  for (; i < args.size(); ++i) {
    const std::string& arg = args[i];
    if (arg == "--help" || arg == "-h") {
      std::fputs(kUsageText, stdout);
      return kOk;
    }
    if (arg == "--version") {
      std::printf("vesk %s\n", VESKFS_VERSION_STRING);
      return kOk;
    }
    std::string mountArg;
    if (arg == "--mount") {
      if (i + 1 >= args.size()) return UsageError("--mount needs NAME=DIR");
      mountArg = args[++i];
    } else if (arg.rfind("--mount=", 0) == 0) {
      mountArg = arg.substr(8);
    } else if (!arg.empty() && arg[0] == '-') {
      return UsageError("unknown option '" + arg + "'");
    } else {
      break;
    }
    // The name ends at its ':' (names are usually a word and a ':'); the '='
    // after it starts the directory.
    const size_t equals = mountArg.find('=');
    if (equals == std::string::npos || equals == 0 || equals + 1 == mountArg.size())
      return UsageError("--mount needs NAME=DIR, not '" + mountArg + "'");
    Mount mount{mountArg.substr(0, equals), mountArg.substr(equals + 1)};
    if (mount.name.back() != ':') mount.name.push_back(':');
    // A vesk path selects a mount by its text up to the first ':', so a name
    // with a ':' before its last could never be reached.
    if (mount.name.find(':') + 1 != mount.name.size())
      return UsageError("a mount name holds one ':', at its end, not '" + mount.name + "'");
    // The library keeps the first directory of a name and says nothing.
    if (IsMounted(mount.name))
      return Fail("cannot mount '" + mount.dir + "' as " + mount.name + ": the name is taken");
    veskFSMountPath(mount.name.c_str(), mount.dir.c_str());
    if (veskFSVeskToSyspath(mount.name.c_str(), nullptr, 0) == 0)
      return Fail("cannot mount '" + mount.dir + "' as " + mount.name + ": not a directory");
    gMounts.push_back(mount);
  }
  if (i >= args.size()) return UsageError("no command given");
  const std::string command = args[i++];
  std::vector<std::string> rest(args.begin() + static_cast<long>(i), args.end());
  const char* help = HelpFor(command);
  if (help == nullptr) return UsageError("unknown command '" + command + "'");
  if (std::find(rest.begin(), rest.end(), "--help") != rest.end()) {
    std::fputs(help, stdout);
    std::fputs(kExitText, stdout);
    return kOk;
  }
  bool longForm = false;
  if (command == "ls" && !rest.empty() && rest[0] == "-l") {
    longForm = true;
    rest.erase(rest.begin());
  }
  const size_t wanted = command == "cp" ? 2 : 1;
  if (rest.size() != wanted) {
    std::fprintf(stderr, "vesk: %s takes %s\n%s", command.c_str(),
                 wanted == 2 ? "two paths" : "one path", help);
    return kUsage;
  }
  if (command == "cat") return Cat(rest[0]);
  if (command == "put") return Put(rest[0]);
  if (command == "cp") return Copy(rest[0], rest[1]);
  if (command == "stat") return Stat(rest[0]);
  if (command == "ls") return List(rest[0], longForm);
  if (command == "tree") return Tree(rest[0]);
  if (command == "resolve") return ResolveCommand(rest[0]);
  return MakeDirectory(rest[0]);
}

#ifdef _WIN32

// The arguments as UTF-8, the library's encoding: the C runtime hands wmain
// the command line in UTF-16; main would get it in the ANSI code page.
std::vector<std::string> Utf8Arguments(int argc, wchar_t** argv) {
  std::vector<std::string> args;
  for (int k = 1; k < argc; ++k) {
    const int bytes = WideCharToMultiByte(CP_UTF8, 0, argv[k], -1, nullptr, 0, nullptr, nullptr);
    std::string text(bytes > 0 ? static_cast<size_t>(bytes) : 1, '\0');
    if (bytes > 0) WideCharToMultiByte(CP_UTF8, 0, argv[k], -1, &text[0], bytes, nullptr, nullptr);
    text.resize(std::strlen(text.c_str()));
    args.push_back(text);
  }
  return args;
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
  _setmode(_fileno(stdout), _O_BINARY);
  _setmode(_fileno(stdin), _O_BINARY);
  return Run(Utf8Arguments(argc, argv));
}

#else

}  // namespace

int main(int argc, char** argv) {
  return Run(std::vector<std::string>(argv + 1, argv + argc));
}

#endif
