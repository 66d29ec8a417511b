// cat, put and cp: the commands that read and write files.
#include <cstdio>
#include <vector>

#include "commands.h"
#include "messages.h"
#include "mounts.h"
#include "output.h"
#include "paths.h"
#include "progress.h"

namespace vesk {
namespace {

constexpr uint32_t kChunk = 64 * 1024;

bool WriteAll(Stream& out, const char* data, uint32_t count) {
  return out.Write(data, count) == count;
}

int CannotWrite(const std::string& path) {
  return Fail("cannot write to " + Quoted(path) + ": " + LastReason());
}

int CannotRead(const std::string& path) {
  return Fail("cannot read " + Quoted(path) + ": " + LastReason());
}

}  // namespace

int CatCommand(const Invocation& call) {
  const std::string& path = call.operands[0];
  Stream in = OpenForReading(path);
  if (!in) return FailOn("cannot open " + Quoted(path) + " for reading", path);
  std::vector<char> buffer(kChunk);
  for (;;) {
    const uint32_t got = in.Read(buffer.data(), kChunk);
    if (got == 0) break;
    // Lost output is reported once the run ends (FinishOutput).
    if (!WriteOutput(buffer.data(), got)) return kFailed;
  }
  return in.AtEnd() ? kOk : CannotRead(path);
}

// The first block of the input is read before the file is opened (which
// empties it): input that cannot be read leaves the file as it was.
int PutCommand(const Invocation& call) {
  const std::string& path = call.operands[0];
  if (WriteReachesStandardInput(path))
    return Fail("standard input and " + Quoted(path) + " are the same file");
  std::vector<char> buffer(kChunk);
  size_t got = std::fread(buffer.data(), 1, kChunk, stdin);
  if (std::ferror(stdin)) return Fail("cannot read standard input");
  Stream out = OpenForWriting(path);
  if (!out) return FailOn("cannot open " + Quoted(path) + " for writing", path);
  while (got > 0) {
    if (!WriteAll(out, buffer.data(), static_cast<uint32_t>(got))) return CannotWrite(path);
    got = std::fread(buffer.data(), 1, kChunk, stdin);
  }
  if (std::ferror(stdin)) return Fail("cannot read standard input");
  return out.CloseChecked() ? kOk : CannotWrite(path);
}

int CopyCommand(const Invocation& call) {
  const std::string& from = call.operands[0];
  const std::string& given = call.operands[1];
  Stream in = OpenForReading(from);
  if (!in) return FailOn("cannot open " + Quoted(from) + " for reading", from);
  // Into a directory, under the source's name. A destination written with a
  // trailing '/' can only be a directory: nothing is made for it.
  std::string to = given;
  if (KindOf(given) == Kind::kDirectory) {
    const char last = Slashed(given).back();
    to = given + (last == '/' || last == ':' ? "" : "/") + BaseName(from);
  } else if (EndsInSlash(given)) {
    // Not a directory, or missing: the library says which.
    AskWhyNoFile(given);
    return FailOn("cannot copy into " + Quoted(given), given);
  }
  if (WriteReaches(to, SystemPathOf(from)))
    return Fail(Quoted(from) + " and " + Quoted(to) + " are the same file");
  // The first block is read before the destination is opened (which empties
  // it): a source that cannot be read leaves the destination as it was.
  Progress progress(in.Size());
  std::vector<char> buffer(kChunk);
  uint32_t got = in.Read(buffer.data(), kChunk);
  if (got == 0 && !in.AtEnd()) return CannotRead(from);
  Stream out = OpenForWriting(to);
  if (!out) return FailOn("cannot open " + Quoted(to) + " for writing", to);
  uint64_t copied = 0;
  while (got > 0) {
    if (!WriteAll(out, buffer.data(), got)) return CannotWrite(to);
    copied += got;
    progress.Update(copied);
    got = in.Read(buffer.data(), kChunk);
  }
  if (!in.AtEnd()) return CannotRead(from);
  return out.CloseChecked() ? kOk : CannotWrite(to);
}

}  // namespace vesk
