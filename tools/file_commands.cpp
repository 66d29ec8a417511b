// cat, put and cp: the commands that read and write files. Each is one
// transfer from a source to a target, the path "-" standing for standard input
// as a source and standard output as a target.
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <vector>

#include "commands.h"
#include "messages.h"
#include "mounts.h"
#include "os.h"
#include "output.h"
#include "paths.h"
#include "progress.h"

namespace vesk {
namespace {

constexpr uint32_t kChunk = 64 * 1024;

bool IsStandard(const std::string& path) {
  return path == "-";
}

std::string Shown(const std::string& path, const char* standard) {
  return IsStandard(path) ? std::string(standard) : Quoted(path);
}

int CannotRead(const std::string& path) {
  if (IsStandard(path))
    return Fail(std::string("cannot read standard input: ") +
                (errno != 0 ? std::strerror(errno) : "read failed"));
  return Fail("cannot read " + Quoted(path) + ": " + LastReason());
}

Stream OpenSource(const std::string& path) {
  return IsStandard(path) ? Stream::StandardInput() : OpenForReading(path);
}

// Copies what is left of in to the target to, opened only once the first
// block has been read (opening empties it): a source that cannot be read
// leaves the target as it was. A failed write to standard output is told
// when the run ends (output.h).
int Transfer(Stream& in, const std::string& from, const std::string& to, Progress* progress) {
  std::vector<char> buffer(kChunk);
  errno = 0;
  uint32_t got = in.Read(buffer.data(), kChunk);
  if (got == 0 && !in.AtEnd()) return CannotRead(from);
  Stream out = IsStandard(to) ? Stream::StandardOutput() : OpenForWriting(to);
  if (!out) return FailOn("cannot open " + Quoted(to) + " for writing", to);
  const auto cannotWrite = [&]() {
    return out.IsStandardOutput() ? kFailed
                                  : Fail("cannot write to " + Quoted(to) + ": " + LastReason());
  };
  uint64_t copied = 0;
  while (got > 0) {
    if (out.Write(buffer.data(), got) != got) return cannotWrite();
    copied += got;
    if (progress != nullptr) progress->Update(copied);
    errno = 0;
    got = in.Read(buffer.data(), kChunk);
  }
  if (!in.AtEnd()) return CannotRead(from);
  return out.CloseChecked() ? kOk : cannotWrite();
}

// Whether the write to "to" would open the file "from" reads: copying it onto
// itself would empty it first.
bool SameFile(const std::string& from, const std::string& to) {
  if (IsStandard(to)) return false;
  return IsStandard(from) ? WriteReachesStandardInput(to) : WriteReaches(to, SystemPathOf(from));
}

}  // namespace

int CatCommand(const Invocation& call) {
  int status = kOk;
  for (const std::string& path : call.operands) {
    Stream in = OpenSource(path);
    if (!in) {
      status = FailOn("cannot open " + Quoted(path) + " for reading", path);
      continue;
    }
    if (Transfer(in, path, "-", nullptr) != kOk) status = kFailed;
    if (OutputFailed()) break;
  }
  return status;
}

// -a (--atomic) reads standard input whole before it opens the file: a save
// replaces the file only at its close, and a close would also commit what a
// failed read left half written.
int PutAtomically(const std::string& path) {
  Stream in = Stream::StandardInput();
  std::string data;
  std::vector<char> buffer(kChunk);
  for (;;) {
    errno = 0;
    const uint32_t got = in.Read(buffer.data(), kChunk);
    if (got == 0) {
      if (!in.AtEnd()) return CannotRead("-");
      break;
    }
    data.append(buffer.data(), got);
  }
  Stream out = OpenForWriting(path, true);
  if (!out) return FailOn("cannot open " + Quoted(path) + " for writing", path);
  for (size_t done = 0; done < data.size();) {
    const uint32_t piece =
        static_cast<uint32_t>(data.size() - done < kChunk ? data.size() - done : kChunk);
    if (out.Write(data.data() + done, piece) != piece) break;
    done += piece;
  }
  // A failed write leaves the old file: the close then commits nothing.
  if (!out.CloseChecked()) return Fail("cannot write to " + Quoted(path) + ": " + LastReason());
  return kOk;
}

int PutCommand(const Invocation& call) {
  const std::string& path = call.operands[0];
  if (SameFile("-", path)) return Fail("standard input and " + Quoted(path) + " are the same file");
  // Standard output has nothing to replace: -a changes nothing there.
  if (call.Has('a') && !IsStandard(path)) return PutAtomically(path);
  Stream in = Stream::StandardInput();
  return Transfer(in, "-", path, nullptr);
}

int CopyCommand(const Invocation& call) {
  const std::string& from = call.operands[0];
  const std::string& given = call.operands[1];
  Stream in = OpenSource(from);
  if (!in) return FailOn("cannot open " + Quoted(from) + " for reading", from);
  // Into a directory, under the source's name. A destination written with a
  // trailing '/' can only be a directory: nothing is made for it.
  std::string to = given;
  if (!IsStandard(given) && KindOf(given) == Kind::kDirectory) {
    if (IsStandard(from))
      return Fail("cannot copy standard input into the directory " + Quoted(given) +
                  ": it has no name there");
    const char last = Slashed(given).back();
    to = given + (last == '/' || last == ':' ? "" : "/") + BaseName(from);
  } else if (EndsInSlash(given)) {
    // Not a directory, or missing: the library says which.
    AskWhyNoFile(given);
    return FailOn("cannot copy into " + Quoted(given), given);
  }
  if (SameFile(from, to))
    return Fail(Shown(from, "standard input") + " and " + Quoted(to) + " are the same file");
  Progress progress(in.Size());
  const int status = Transfer(in, from, to, &progress);
  // -p: the mode and time of a system file (a file in an archive has none).
  FileIdentity source;
  if (status == kOk && call.Has('p') && !IsStandard(from) && !IsStandard(to) &&
      IdentifyFile(SystemPathOf(from), source) &&
      !CopyModeAndTime(SystemPathOf(from), WriteTargetOf(to)))
    return Fail("cannot keep the mode and time of " + Quoted(from) + " on " + Quoted(to) + ": " +
                std::strerror(errno));
  return status;
}

}  // namespace vesk
