// The differential driver: seeded random call sequences over a sandbox of plain
// names, through the library loaded at run time, one line per call with its
// result, the last error and a hash of the bytes read, and the sandbox's files
// at the end. The same seed gives the same lines on the same build; the same
// lines on every build are what scripts/differential checks.
//
//   veskfs_differential [--first SEED] [--count N] [--steps M] [--flush]
//                       [--library PATH] [--avoided]
//
// Each call's line is "SEED STEP TEXT" (STEP is "setup" or "end" around the
// numbered steps); then come the sandbox's entries, "SEED file NAME [SIZE
// HASH]", and last "SEED done". README.md says more.
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <string>
#include <vector>

#ifdef _WIN32
#include <fcntl.h>
#include <io.h>
#endif

#include "api.h"
#include "avoided.h"
#include "sandbox.h"

namespace veskfs::differential {
namespace {

// ---- The names a sequence uses ----------------------------------------------
// Relative to the sandbox: through the root's directory handle, by full path
// and through "app:" (the sandbox). Existing files, new ones (some in missing
// directories), a file used as a directory, a directory, a missing directory.
const char* const kPlainNames[] = {"a.txt",       "b.bin",   "d/e.txt",  "g/h/i.dat",
                                   "lo/x.txt",    "n1.txt",  "d/n2.bin", "m/n3.txt",
                                   "g/n4/n5.txt", "a.txt/x", "d",        "zz/none.txt"};
// Relative to the directory handle on d/.
const char* const kDirNames[] = {"e.txt", "n2.bin", "q/n6.txt", "e.txt/x", "none.txt"};
// Stub paths: every mount, and a name mounted nowhere.
const char* const kVeskPaths[] = {"app:a.txt",
                                  "app:b.bin",
                                  "app:d/e.txt",
                                  "app:g/h/i.dat",
                                  "app:n1.txt",
                                  "app:m/n3.txt",
                                  "app:a.txt/x",
                                  "app:d",
                                  "a.txt",
                                  "d/n2.bin",
                                  "lay:x.txt",
                                  "lay:y.txt",
                                  "lay:z.txt",
                                  "lay:sub/w.txt",
                                  "lay:sub/v.txt",
                                  "zip:r.txt",
                                  "zip:dir/s.bin",
                                  "zip:dir",
                                  "zip:none.txt",
                                  "zip:r.txt/x",
                                  "ci:Data/File.txt",
                                  "ci:data/file.txt",
                                  "ci:DATA/FILE.TXT",
                                  "ci:data/n7.txt",
                                  "ci:Data/N7.TXT",
                                  "ci:data",
                                  "none:a.txt"};
// Directories to stat, test, open and list, relative to the sandbox.
const char* const kDirPaths[] = {"", "d", "g/h", "lo", "a.txt", "a.txt/x", "zz"};
// "d" and "d/" are both here, so the same directory is asked for with and without the trailing
// slash.
const char* const kEnumPaths[] = {"", "d/", "g/", "g/h/", "a", "d", "zz/", "a.txt/x/", "lo/"};
const char* const kEnumDirPaths[] = {"", "q/", "e", "e.txt/x/"};
const char* const kVeskEnumPaths[] = {"app:",     "app:d/",       "app:g",    "lay:",
                                      "lay:sub/", "zip:",         "zip:dir/", "ci:data/",
                                      "ci:DATA",  "app:a.txt/x/", "none:"};
// These change what later steps find: once "m" is made, "m/n3.txt" has its directory. The last
// three lie below a missing directory, lie below a file, or exist already.
const char* const kNewDirs[] = {"m", "k", "d/q", "g/h/j", "zz/y", "a.txt/x", "d"};
// Setup mounts the first four; "bad:" is tried only by Mount, with targets that are not
// directories or archives.
const char* const kMountNames[] = {"app:", "lay:", "zip:", "ci:", "bad:"};

// Sizes and offsets on both sides of the buffers the builds use (4 KiB, 64 KiB).
const uint32_t kWriteSizes[] = {1, 10, 100, 512, 4096, 4097, 5000, 65536, 70000};
// No size is 0, here or in kWriteSizes, so a count of 0 always means that nothing was transferred.
const uint32_t kReadSizes[] = {1, 100, 4096, 5000, 65536, 70000};
// Each distance comes with both signs; with origin 0 a negative one asks for a position before the
// start.
const int32_t kOffsets[] = {0, 1, -1, 10, -10, 100, -100, 4096, -4096, 5000, -5000, 70000, -70000};
// Repeats act as weights: 0, 1 and 2 fill three entries in ten each, and 3 fills one.
const int32_t kOrigins[] = {0, 1, 2, 0, 1, 2, 0, 1, 2, 3};

// Small enough that all slots are often in use, which sends Open to Close.
constexpr int kSlots = 4;

// At most one of the two pointers is set, and it says which family of calls the slot needs. Both
// null means the slot is free. The slot owns its handle until a close, after which it must be
// reset to Slot() so that the handle is not used again.
struct Slot {
  veskfsFileHandle* file = nullptr;
  StreamStub* stub = nullptr;
  bool open() const { return file != nullptr || stub != nullptr; }
};

// One seed's run: fixture and mounts, the numbered steps, then closing and the final listing. All
// choices come from rng_, so adding, removing or reordering a draw changes what every seed does.
// Some draws also depend on results, as OpenSlot chooses among the opens that succeeded: one
// differing result can shift all lines after it. Run is meant for one call per object, as out_ is
// never emptied.
class Sequence {
 public:
  // The Api is kept by reference and must outlive the sequence. The seed both starts the generator
  // and labels each line.
  Sequence(const Api& api, uint64_t seed, bool flushEachWrite)
      : api_(api), seed_(seed), rng_(seed), flush_(flushEachWrite) {}

  // Runs steps calls and returns every line.
  std::string Run(int steps);

 private:
  using Op = void (Sequence::*)();

  // The header says a call that returns its success value leaves the last
  // error as it was: a line whose call succeeded and changed it says so.
  void Line(const std::string& text, bool succeeded = false) {
    // The error is read before anything else, so callers must call Line before any further library
    // call that could change it.
    const int32_t error = api_.veskfsLastError();
    // For seed 7, step 3 and error 0 this gives "7 3 tell f0 -> 10 e0". The mark goes after the
    // error number.
    out_ += std::to_string(seed_) + " " + step_ + " " + text + " e" + std::to_string(error) +
            (succeeded && error != errorBefore_ ? kChangedBySuccess : "") + "\n";
    // Each line is compared with the line before it, not with the moment just before its call, so
    // this is updated whether or not the call succeeded.
    errorBefore_ = error;
  }
  static constexpr const char* kChangedBySuccess = " (changed by a success)";
  std::string Root(const std::string& relative) const {
    return relative.empty() ? sandbox_.path() : sandbox_ / relative;
  }
  // Nine times in ten a mode from 0 to 5, otherwise one from kOdd, so that unusual values are
  // passed too.
  int32_t PickMode() {
    static const int32_t kOdd[] = {6, 7, 9, 13, -1};
    return rng_.Below(10) != 0 ? static_cast<int32_t>(rng_.Below(6)) : rng_.Pick(kOdd);
  }
  // One time in three any offset from -10000 to 10000: a draw of 0 gives -10000, a draw of 20000
  // gives 10000. Otherwise a value from the table.
  int32_t PickOffset() {
    return rng_.Below(3) == 0 ? static_cast<int32_t>(rng_.Below(20001)) - 10000
                              : rng_.Pick(kOffsets);
  }
  // The number of an open slot, or -1 when none is open.
  int OpenSlot() {
    // The open slots are packed to the front and one is drawn: with slots 1 and 3 open, open is
    // {1, 3}, and a draw of 1 gives slot 3. With none open nothing is drawn.
    int open[kSlots];
    int count = 0;
    for (int i = 0; i < kSlots; ++i) {
      if (slots_[i].open()) open[count++] = i;
    }
    return count == 0 ? -1 : open[rng_.Below(static_cast<uint32_t>(count))];
  }
  // Slot 2 is "f2" with a file and "s2" with a stub. An empty slot would also read as "s", so take
  // the name before resetting the slot.
  static std::string SlotName(int slot, const Slot& s) {
    return (s.file != nullptr ? "f" : "s") + std::to_string(slot);
  }

  void Setup();
  void Teardown();
  void Step();

  void Open();
  void Read();
  void Write();
  void Seek();
  void SeekFar();
  void Tell();
  void Size();
  void Error();
  void Flush();
  void Close();
  void Resize();
  void Exists();
  void Stat();
  void MakeDirectory();
  void List();
  void OpenDir();
  void Mount();
  void Unmount();
  void ClearError();
  void ChangeTree();

  // Takes over walk and closes it; prefix is cut from the front of the full names.
  std::string Walk(veskfsEnumHandle* walk, const std::string& prefix);

  const Api& api_;
  const uint64_t seed_;
  Rng rng_;
  const bool flush_;
  // Each sequence has its own directory, and Teardown closes the handles into it before this
  // member is destroyed.
  test::TempDir sandbox_;
  // The second column of each line: "setup", then the step's number, then "end".
  std::string step_ = "setup";
  std::string out_;
  // The last error as the previous Line saw it.
  int32_t errorBefore_ = 0;
  veskfsDirHandle* root_ = nullptr;
  veskfsDirHandle* sub_ = nullptr;
  Slot slots_[kSlots];
};

std::string Sequence::Run(int steps) {
  Setup();
  for (int i = 1; i <= steps; ++i) {
    step_ = std::to_string(i);
    Step();
  }
  // Set before Teardown, so that its lines are labelled "end".
  step_ = "end";
  Teardown();
  // This comes last, so output without it shows a seed that did not finish.
  out_ += std::to_string(seed_) + " done\n";
  return out_;
}

void Sequence::Setup() {
  // The fixture must exist before the handles and mounts below, which refer to its directories and
  // archive.
  MakeFixture(sandbox_, rng_);
  // An earlier seed may have run in this process; its last error must not show in this one's
  // lines.
  api_.veskfsClearError();
  root_ = api_.veskfsOpenDir(sandbox_.path().c_str());
  Line(std::string("opendir . ") + (root_ != nullptr ? "ok" : "null"), root_ != nullptr);
  sub_ = api_.veskfsOpenDir(Root("d").c_str());
  Line(std::string("opendir d ") + (sub_ != nullptr ? "ok" : "null"), sub_ != nullptr);
  // The order counts for "lay:": "lo" is mounted first and "hi" is then appended to the same name.
  struct {
    const char* name;
    const char* root;
    uint32_t flags;
  } const mounts[] = {{"app:", "", 0},
                      {"lay:", "lo", 0},
                      {"lay:", "hi", VESKFS_MOUNT_APPEND},
                      {"zip:", "pack.zip", 0},
                      {"ci:", "ci", VESKFS_MOUNT_CASE_INSENSITIVE}};
  for (const auto& mount : mounts) {
    const veskfsBool made = api_.veskFSMount(mount.name, Root(mount.root).c_str(), mount.flags);
    Line(std::string("mount ") + mount.name + " " + mount.root + " " + std::to_string(mount.flags) +
             " -> " + std::to_string(made),
         made == 1);
  }
}

// Closes what is still open, then empties the mount table, then lists the sandbox. The listing
// must come after the closes, so that data still buffered for a file has been handed on before its
// size and hash are taken.
void Sequence::Teardown() {
  for (int i = 0; i < kSlots; ++i) {
    Slot& s = slots_[i];
    if (s.file != nullptr) {
      // The operands may be evaluated in either order: SlotName only tests the pointer for null,
      // and the slot keeps it until the reset below.
      Line("closechecked " + SlotName(i, s) + " -> " +
           std::to_string(api_.veskfsCloseFileChecked(s.file)));
    } else if (s.stub != nullptr) {
      Line("closechecked " + SlotName(i, s) + " -> " +
           std::to_string(api_.veskFSDeleteStubChecked(s.stub)));
    }
    s = Slot();
  }
  api_.veskfsCloseDir(root_);
  api_.veskfsCloseDir(sub_);
  // The mount table is the process's: empty it for the next seed.
  const uint32_t length = api_.veskFSGetMounts(nullptr, 0);
  // The first call gives the length without the terminator, so the buffer has one more character,
  // which the resize drops again: a length of 9 needs room for 10.
  std::string names(length + 1, '\0');
  api_.veskFSGetMounts(&names[0], length + 1);
  names.resize(length);
  std::string shown;
  // For "app:\nlay:" the first turn finds the break at 4, takes "app:" and goes on at 5. The
  // second finds none: substr stops at the end of the text, giving "lay:", and start becomes 9,
  // which ends the loop. A trailing break adds no empty name.
  for (size_t start = 0; start < names.size();) {
    const size_t end = names.find('\n', start);
    const std::string name = names.substr(start, end - start);
    api_.veskFSUnmountPath(name.c_str());
    shown += " " + name;
    start = end == std::string::npos ? names.size() : end + 1;
  }
  Line("mounts" + shown);
  for (const std::string& entry : Listing(sandbox_)) {
    // Written without Line, because an entry belongs to no call and so has no step or error.
    out_ += std::to_string(seed_) + " file " + entry + "\n";
  }
}

// Draws one operation by weight. The total is summed from the table, so an entry can be added
// without touching another number, though this changes what every seed does.
void Sequence::Step() {
  struct Choice {
    Op op;
    uint32_t weight;
  };
  static const Choice kChoices[] = {
      {&Sequence::Open, 14},      {&Sequence::Read, 12},         {&Sequence::Write, 12},
      {&Sequence::Seek, 13},      {&Sequence::SeekFar, 1},       {&Sequence::Tell, 8},
      {&Sequence::Size, 4},       {&Sequence::Error, 3},         {&Sequence::Flush, 4},
      {&Sequence::Close, 7},      {&Sequence::Resize, 1},        {&Sequence::Exists, 3},
      {&Sequence::Stat, 4},       {&Sequence::MakeDirectory, 2}, {&Sequence::List, 5},
      {&Sequence::OpenDir, 2},    {&Sequence::Mount, 2},         {&Sequence::Unmount, 1},
      {&Sequence::ClearError, 2}, {&Sequence::ChangeTree, 3},
  };
  uint32_t total = 0;
  for (const Choice& choice : kChoices) total += choice.weight;
  uint32_t pick = rng_.Below(total);
  // Each entry takes up as many values of pick as its weight. A pick of 30 passes Open (14,
  // leaving 16) and Read (12, leaving 4) and falls in Write, as 4 is below 12. Since pick starts
  // below the total, some entry always matches.
  for (const Choice& choice : kChoices) {
    if (pick < choice.weight) {
      (this->*choice.op)();
      return;
    }
    pick -= choice.weight;
  }
}

// ---- Opening and closing ----------------------------------------------------

void Sequence::Open() {
  // Takes the lowest free slot; the loop's second condition stops it at the first one found.
  int slot = -1;
  for (int i = 0; i < kSlots && slot < 0; ++i) {
    if (!slots_[i].open()) slot = i;
  }
  if (slot < 0) {
    // Open and Close stand in for each other when they have nothing to work on. This cannot go
    // round in circles: slots that are all in use leave Close one to close, and slots that are all
    // free leave Open one to fill.
    Close();
    return;
  }
  Slot& s = slots_[slot];
  const int32_t mode = PickMode();
  const std::string m = " m" + std::to_string(mode);
  std::string call;
  // Of ten draws, three go through the root's handle, one through the handle on d/, two by full
  // path and four to stubs.
  switch (rng_.Below(10)) {
    case 0:
    case 1:
    case 2: {
      const char* name = rng_.Pick(kPlainNames);
      s.file = api_.veskfsCreateFileIndir(root_, name, mode);
      call = std::string("open ./") + name + m;
      break;
    }
    case 3: {
      const char* name = rng_.Pick(kDirNames);
      s.file = api_.veskfsCreateFileIndir(sub_, name, mode);
      call = std::string("open d/") + name + m;
      break;
    }
    case 4:
    case 5: {
      // "sandbox/name" opens what exists; "sandbox:name" also makes it.
      const char* name = rng_.Pick(kPlainNames);
      const char* join = rng_.Below(2) == 0 ? "/" : ":";
      s.file = api_.veskfsCreateFile((sandbox_.path() + join + name).c_str(), mode);
      // The line says "full" in place of the sandbox's path, which differs from run to run.
      call = std::string("open full") + join + name + m;
      break;
    }
    default: {
      const char* path = rng_.Pick(kVeskPaths);
      s.stub = api_.veskFSCreateStub(path, mode);
      call = std::string("stub ") + path + m;
      break;
    }
  }
  // A failed open leaves both pointers null, so the slot simply stays free for the next one.
  Line(call + " -> " + (s.open() ? SlotName(slot, s) : "null"), s.open());
}

void Sequence::Close() {
  const int slot = OpenSlot();
  if (slot < 0) return Open();
  Slot& s = slots_[slot];
  const bool checked = rng_.Below(2) == 0;
  // Taken now, because the slot is emptied before the line is written.
  const std::string name = SlotName(slot, s);
  if (!checked) {
    // This close reports no result, so its line claims no success and shows only the last error.
    if (s.file != nullptr) api_.veskfsCloseFile(s.file);
    if (s.stub != nullptr) api_.veskFSDeleteStub(s.stub);
    s = Slot();
    Line("close " + name);
    return;
  }
  const veskfsBool ok = s.file != nullptr ? api_.veskfsCloseFileChecked(s.file)
                                          : api_.veskFSDeleteStubChecked(s.stub);
  // The slot is emptied whatever the checked close returned: a handle is closed only once.
  s = Slot();
  Line("closechecked " + name + " -> " + std::to_string(ok), ok == 1);
}

// ---- Calls on an open file or stub -------------------------------------------

void Sequence::Read() {
  const int slot = OpenSlot();
  if (slot < 0) return Open();
  Slot& s = slots_[slot];
  // One time in four a size from 1 to 9000, otherwise one from the table.
  const uint32_t size = rng_.Below(4) == 0 ? 1 + rng_.Below(9000) : rng_.Pick(kReadSizes);
  std::vector<unsigned char> buffer(size);
  // Files go through the library's functions, stubs through the function pointers they carry,
  // which take the stub's own file member.
  const uint32_t count = s.file != nullptr ? api_.veskfsRead(s.file, buffer.data(), size)
                                           : s.stub->read(s.stub->file, buffer.data(), size);
  // Only the bytes reported as read are hashed: 40 of a 100-byte request hash 40 bytes. The cap at
  // size keeps the hash inside the buffer whatever count is. A short read is not claimed as a
  // success, so it may change the last error.
  Line("read " + SlotName(slot, s) + " " + std::to_string(size) + " -> " + std::to_string(count) +
           " h" + Hash(buffer.data(), count < size ? count : size),
       count == size);
}

void Sequence::Write() {
  const int slot = OpenSlot();
  if (slot < 0) return Open();
  Slot& s = slots_[slot];
  const uint32_t size = rng_.Below(4) == 0 ? 1 + rng_.Below(9000) : rng_.Pick(kWriteSizes);
  // The data comes from the same generator, so the contents of the files, and their hashes at the
  // end, follow from the seed.
  const std::string data = rng_.Bytes(size);
  const uint32_t count = s.file != nullptr ? api_.veskfsWrite(s.file, data.data(), size)
                                           : s.stub->write(s.stub->file, data.data(), size);
  std::string text =
      "write " + SlotName(slot, s) + " " + std::to_string(size) + " -> " + std::to_string(count);
  // With --flush the write and its flush share one line, whose error is the one after the flush;
  // both must succeed for the line to claim success. No random number is drawn for it.
  if (flush_) {
    const veskfsBool flushed =
        s.file != nullptr ? api_.veskfsFlush(s.file) : api_.veskFSFlushStub(s.stub);
    text += " flush " + std::to_string(flushed);
    return Line(text, count == size && flushed == 1);
  }
  Line(text, count == size);
}

void Sequence::Seek() {
  const int slot = OpenSlot();
  if (slot < 0) return Open();
  Slot& s = slots_[slot];
  const bool wide = rng_.Below(4) == 0;
  // Offset and origin are drawn in separate statements because the order in which a call's
  // arguments are evaluated is not fixed, and the draws must come in the same order on every
  // build.
  const int32_t offset = PickOffset();
  const int32_t origin = rng_.Pick(kOrigins);
  int32_t result;
  if (s.file != nullptr) {
    // Both widths get the same 32-bit offset, so the wide call here tests the other entry point,
    // not larger positions; SeekFar does that.
    result =
        wide ? api_.veskfsSeek64(s.file, offset, origin) : api_.veskfsSeek(s.file, offset, origin);
  } else {
    result = wide ? api_.veskFSStubSeek64(s.stub, offset, origin)
                  : s.stub->seek(s.stub->file, offset, origin);
  }
  Line(std::string(wide ? "seek64 " : "seek ") + SlotName(slot, s) + " " + std::to_string(offset) +
           " " + std::to_string(origin) + " -> " + std::to_string(result),
       result == 0);
}

// A position past 2 GiB, the 32- and 64-bit positions there, and back to the
// start in the same step: nothing is ever written that far out.
void Sequence::SeekFar() {
  const int slot = OpenSlot();
  if (slot < 0) return Open();
  Slot& s = slots_[slot];
  // Each value shows a different loss if cut to 32 bits: 2147483648 is one more than a signed
  // 32-bit number holds, 4294967301 would become 5, and 3221225472 would turn negative.
  static const int64_t kFar[] = {int64_t{1} << 31, (int64_t{1} << 32) + 5, int64_t{3} << 30};
  const int64_t offset = rng_.Pick(kFar);
  std::string text = "seekfar " + SlotName(slot, s) + " " + std::to_string(offset) + " -> ";
  // One call to each statement, because their order matters: both positions must be read between
  // the seek out and the seek back.
  if (s.file != nullptr) {
    text += std::to_string(api_.veskfsSeek64(s.file, offset, 0));
    text += " tell " + std::to_string(api_.veskfsTell(s.file));
    text += " tell64 " + std::to_string(api_.veskfsTell64(s.file));
    text += " back " + std::to_string(api_.veskfsSeek64(s.file, 0, 0));
  } else {
    text += std::to_string(api_.veskFSStubSeek64(s.stub, offset, 0));
    text += " tell " + std::to_string(s.stub->tell(s.stub->file));
    text += " tell64 " + std::to_string(api_.veskFSStubTell64(s.stub));
    text += " back " + std::to_string(api_.veskFSStubSeek64(s.stub, 0, 0));
  }
  // No success is claimed, as the line covers four calls with separate results.
  Line(text);
}

void Sequence::Tell() {
  const int slot = OpenSlot();
  if (slot < 0) return Open();
  Slot& s = slots_[slot];
  const bool wide = rng_.Below(2) == 0;
  // Wide enough for either call, so both results print alike; a negative position counts as
  // failure.
  int64_t position;
  if (s.file != nullptr) {
    position = wide ? api_.veskfsTell64(s.file) : api_.veskfsTell(s.file);
  } else {
    position = wide ? api_.veskFSStubTell64(s.stub) : s.stub->tell(s.stub->file);
  }
  Line(std::string(wide ? "tell64 " : "tell ") + SlotName(slot, s) + " -> " +
           std::to_string(position),
       position >= 0);
}

void Sequence::Size() {
  const int slot = OpenSlot();
  if (slot < 0) return Open();
  Slot& s = slots_[slot];
  const int64_t size = s.file != nullptr ? api_.veskfsSize(s.file) : api_.veskFSStubSize(s.stub);
  Line("size " + SlotName(slot, s) + " -> " + std::to_string(size), size >= 0);
}

void Sequence::Error() {
  const int slot = OpenSlot();
  if (slot < 0) return Open();
  Slot& s = slots_[slot];
  // The != 0 applies to the stub's branch only: a stub's value becomes 0 or 1, a file's is printed
  // as returned.
  const int ended = s.file != nullptr ? api_.veskfsError(s.file) : s.stub->error(s.stub->file) != 0;
  Line("eof " + SlotName(slot, s) + " -> " + std::to_string(ended));
}

void Sequence::Flush() {
  const int slot = OpenSlot();
  if (slot < 0) return Open();
  Slot& s = slots_[slot];
  const veskfsBool flushed =
      s.file != nullptr ? api_.veskfsFlush(s.file) : api_.veskFSFlushStub(s.stub);
  Line("flush " + SlotName(slot, s) + " -> " + std::to_string(flushed), flushed == 1);
}

void Sequence::Resize() {
  const int slot = OpenSlot();
  if (slot < 0) return Open();
  Slot& s = slots_[slot];
  // Size draws a slot of its own, so it may report on another one than the stub found here.
  if (s.stub != nullptr) return Size();  // stubs have no resize
  // From 0 to 8999, so a file can be emptied, cut or made longer.
  const uint32_t size = rng_.Below(9000);
  Line("resize " + SlotName(slot, s) + " " + std::to_string(size) + " -> " +
       std::to_string(api_.veskfsResize(s.file, size)));
}

// ---- Calls on names -----------------------------------------------------------

void Sequence::Exists() {
  const bool inSub = rng_.Below(3) == 0;
  const char* name = inSub ? rng_.Pick(kDirNames)
                           : (rng_.Below(2) == 0 ? rng_.Pick(kPlainNames) : rng_.Pick(kDirPaths));
  veskfsDirHandle* dir = inSub ? sub_ : root_;
  // 7 is neither yes nor no, so the line shows whether the call wrote its result: "0:7" is a call
  // that returned 0 and left the variable alone.
  veskfsBool file = 7;
  veskfsBool directory = 7;
  const veskfsBool fileAnswered = api_.veskfsIsFileExist(dir, name, &file);
  const veskfsBool dirAnswered = api_.veskfsIsDirectoryExist(dir, name, &directory);
  Line(std::string("exists ") + (inSub ? "d/" : "./") + name + " -> file " +
       std::to_string(fileAnswered) + ":" + std::to_string(file) + " dir " +
       std::to_string(dirAnswered) + ":" + std::to_string(directory));
}

void Sequence::Stat() {
  // As in Exists, a -7 in the line is a field the call did not write.
  veskfsInfo info = {-7, -7, -7, -7};
  std::string call;
  veskfsBool answered;
  if (rng_.Below(2) == 0) {
    const char* name = rng_.Below(2) == 0 ? rng_.Pick(kPlainNames) : rng_.Pick(kDirPaths);
    answered = api_.veskfsStat(root_, name, &info);
    call = std::string("stat ./") + name;
  } else {
    // One time in three a path from the listing table, which brings in bare mount names and paths
    // ending in a slash.
    const char* path = rng_.Below(3) == 0 ? rng_.Pick(kVeskEnumPaths) : rng_.Pick(kVeskPaths);
    answered = api_.veskFSStat(path, &info);
    call = std::string("vstat ") + path;
  }
  // The time is left out: clocks differ.
  Line(call + " -> " + std::to_string(answered) + " type " + std::to_string(info.type) + " size " +
           std::to_string(info.size) + " flags " + std::to_string(info.flags),
       answered == 1);
}

void Sequence::MakeDirectory() {
  const char* name = rng_.Pick(kNewDirs);
  const int32_t made = api_.veskFSCreateDirectory(Root(name).c_str());
  Line(std::string("mkdir ") + name + " -> " + std::to_string(made), made == 1);
}

// Returns the number of entries and then the entries, each as name, directory flag, result of the
// info call, type and size, joined by colons. Names and numbers are copied into strings, so
// sorting can wait until the walk is closed.
std::string Sequence::Walk(veskfsEnumHandle* walk, const std::string& prefix) {
  if (walk == nullptr) return "null";
  // The walk's own calls are not claimed: only the creation's success is.
  const bool changed = api_.veskfsLastError() != errorBefore_;
  std::vector<std::string> entries;
  while (api_.veskfsMoveNext(walk)) {
    char* name = nullptr;
    // Stays "?" when the walk gives no name, so the entry is still counted and shown.
    std::string entry = "?";
    if (api_.veskfsGetFullName(walk, &name)) {
      entry = name;
      // The name is the library's allocation and goes back to it on each turn; entry already holds
      // a copy.
      api_.veskfsFreeName(name);
      // The prefix has no separator at its end, so one stays in front: with prefix "/tmp/s" the
      // name "/tmp/s/d/e.txt" becomes "/d/e.txt". An empty prefix changes nothing.
      if (entry.compare(0, prefix.size(), prefix) == 0) entry = entry.substr(prefix.size());
    }
    veskfsInfo info = {-7, -7, -7, -7};
    // Called before the line is put together, because the text below needs both the result and the
    // fields it fills.
    const veskfsBool described = api_.veskfsGetInfo(walk, &info);
    entry += ":" + std::to_string(api_.veskfsIsDirectory(walk)) + ":" + std::to_string(described) +
             ":" + std::to_string(info.type) + ":" + std::to_string(info.size);
    entries.push_back(entry);
  }
  api_.veskfsCloseEnum(walk);
  std::sort(entries.begin(), entries.end());
  std::string text = std::to_string(entries.size());
  for (const std::string& entry : entries) text += " " + entry;
  if (changed) text += kChangedBySuccess;
  return text;
}

void Sequence::List() {
  veskfsEnumHandle* walk;
  std::string call;
  std::string prefix;  // taken off the full names
  switch (rng_.Below(4)) {
    case 0: {
      const char* path = rng_.Pick(kEnumPaths);
      walk = api_.veskfsCreateEnumIndir(root_, path);
      call = std::string("enum ./") + path;
      break;
    }
    case 1: {
      const char* path = rng_.Pick(kEnumDirPaths);
      walk = api_.veskfsCreateEnumIndir(sub_, path);
      call = std::string("enum d/") + path;
      break;
    }
    case 2: {
      const std::string join = rng_.Below(2) == 0 ? "/" : ":";
      const char* path = rng_.Pick(kEnumPaths);
      walk = api_.veskfsCreateEnum((sandbox_.path() + join + path).c_str());
      call = "enum full" + join + path;
      prefix = sandbox_.path();
      break;
    }
    default: {
      const char* path = rng_.Pick(kVeskEnumPaths);
      walk = api_.veskFSCreateEnum(path);
      call = std::string("venum ") + path;
      break;
    }
  }
  const std::string listed = Walk(walk, prefix);
  // No success is passed to Line: it would read the error as the walk left it, while Walk has
  // already judged the creation alone and added the mark if needed.
  Line(call + " -> " + listed);
}

void Sequence::OpenDir() {
  const char* path = rng_.Pick(kDirPaths);
  veskfsDirHandle* dir = api_.veskfsOpenDir(Root(path).c_str());
  Line(std::string("opendir ./") + path + " -> " + (dir != nullptr ? "ok" : "null"),
       dir != nullptr);
  // Closed after Line, so that the error printed is that of the open.
  api_.veskfsCloseDir(dir);
}

void Sequence::Mount() {
  struct Target {
    const char* name;
    const char* root;
    uint32_t flags;
  };
  // Setup's mounts are all repeated here, so a name that Unmount took away can come back later in
  // the sequence.
  static const Target kTargets[] = {
      {"app:", "", 0},
      {"lay:", "lo", 0},
      {"lay:", "lo", VESKFS_MOUNT_READ_ONLY},
      {"lay:", "hi", VESKFS_MOUNT_APPEND},
      {"lay:", "hi", VESKFS_MOUNT_APPEND | VESKFS_MOUNT_READ_ONLY},
      {"zip:", "pack.zip", 0},
      {"ci:", "ci", VESKFS_MOUNT_CASE_INSENSITIVE},
      {"bad:", "a.txt/x", 0},  // a file used as a directory
      {"bad:", "a.txt", 0},    // a file that is no archive
      {"bad:", "zz", 0},       // nothing there
  };
  const Target& target = rng_.Pick(kTargets);
  const std::string path = Root(target.root);
  // veskFSMountPath takes no flags, so it can stand in only for targets that have none; it does so
  // one time in four.
  if (target.flags == 0 && rng_.Below(4) == 0) {
    api_.veskFSMountPath(target.name, path.c_str());  // tells nothing but the last error
    Line(std::string("mountpath ") + target.name + " ./" + target.root);
    return;
  }
  const veskfsBool made = api_.veskFSMount(target.name, path.c_str(), target.flags);
  Line(std::string("mount ") + target.name + " ./" + target.root + " " +
           std::to_string(target.flags) + " -> " + std::to_string(made),
       made == 1);
}

void Sequence::Unmount() {
  const char* name = rng_.Pick(kMountNames);
  // The call returns nothing, so only the last error is shown. Slots opened through the mount are
  // kept, and later steps go on using them.
  api_.veskFSUnmountPath(name);
  Line(std::string("unmount ") + name);
}

void Sequence::ClearError() {
  api_.veskfsClearError();
  Line("clearerror");
}

// Directories made, renamed and removed by vesk path, only below t/ of the
// mounts (no open reaches there, see avoided.h): plain, layered, an archive,
// the case-insensitive mount, a name not mounted, and pairs across names.
void Sequence::ChangeTree() {
  // The tables here overlap on purpose: what a call finds depends on which earlier steps made,
  // renamed or removed the same names.
  static const char* const kMade[] = {"app:t/a", "app:t/a/b/", "lay:t/c",   "ci:t/d",
                                      "zip:t",   "app:",       "app:t/e/f", "nomount:t"};
  static const char* const kRemoved[] = {"app:t/a/b", "app:t/a", "app:t/e/f", "app:t/e",
                                         "app:t",     "lay:t/c", "lay:t/c2",  "ci:t/d",
                                         "zip:t",     "app:",    "nomount:t"};
  // Several pairs also appear reversed, so a directory can be moved and later moved back.
  static const char* const kRenamed[][2] = {
      {"app:t/a", "app:t/e"},  {"app:t/e", "app:t/a"},  {"app:t/a/b", "app:t/e/b"},
      {"lay:t/c", "lay:t/c2"}, {"lay:t/c2", "lay:t/c"}, {"app:t/a", "lay:t/c"},
      {"zip:t", "zip:u"},      {"ci:t/d", "ci:t/d2"},   {"app:t/e", "app:t/gone/e"},
      {"app:", "app:t/x"},
  };
  switch (rng_.Below(3)) {
    case 0: {
      const char* path = rng_.Pick(kMade);
      const veskfsBool made = api_.veskFSMakeDirectory(path);
      Line(std::string("makedir ") + path + " -> " + std::to_string(made), made == 1);
      break;
    }
    case 1: {
      const char* path = rng_.Pick(kRemoved);
      const veskfsBool removed = api_.veskFSRemove(path);
      Line(std::string("remove ") + path + " -> " + std::to_string(removed), removed == 1);
      break;
    }
    default: {
      // The rows are arrays of two, so the row is drawn by index: the quotient of the sizes is 10,
      // giving 0 to 9.
      const auto& pair = kRenamed[rng_.Below(sizeof kRenamed / sizeof kRenamed[0])];
      const veskfsBool renamed = api_.veskFSRename(pair[0], pair[1]);
      Line(std::string("rename ") + pair[0] + " " + pair[1] + " -> " + std::to_string(renamed),
           renamed == 1);
      break;
    }
  }
}

// ---- The program --------------------------------------------------------------

int Usage() {
  std::fprintf(stderr,
               "usage: veskfs_differential [--first SEED] [--count N] [--steps M] [--flush]\n"
               "                           [--library PATH] [--avoided]\n");
  // Main returns this as the exit code; 1 is kept for a library that does not load, a missing
  // function, failed output or an exception.
  return 2;
}

int Main(int argc, char** argv) {
#ifdef _WIN32
  // The same bytes as natively: no "\r\n".
  _setmode(_fileno(stdout), _O_BINARY);
  std::string library = "veskfs.dll";
#else
  std::string library = VESKFS_LIBRARY_PATH;
#endif
  uint64_t first = 1;
  uint64_t count = 1;
  int steps = 60;
  bool flush = false;
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    // An option that needs a value but comes last matches no branch below and ends in Usage.
    const bool hasValue = i + 1 < argc;
    if (arg == "--first" && hasValue) {
      first = std::strtoull(argv[++i], nullptr, 10);
    } else if (arg == "--count" && hasValue) {
      count = std::strtoull(argv[++i], nullptr, 10);
    } else if (arg == "--steps" && hasValue) {
      steps = std::atoi(argv[++i]);
    } else if (arg == "--library" && hasValue) {
      library = argv[++i];
    } else if (arg == "--flush") {
      flush = true;
    } else if (arg == "--avoided") {
      // Answered at once, before a library is loaded, so it works without one; arguments after it
      // are not looked at.
      for (const Avoided& avoided : kAvoided) {
        std::printf("%s: %s; %s.\n", avoided.what, avoided.why, avoided.how);
      }
      return 0;
    } else {
      return Usage();
    }
  }
  // Must stay alive as long as api is used, since the pointers in api lead into this library.
  test::SharedLibrary loaded(library);
  if (!loaded.loaded()) {
    std::fprintf(stderr, "veskfs_differential: cannot load %s\n", library.c_str());
    return 1;
  }
  Api api;
  std::string missing;
  if (!LoadApi(loaded, &api, &missing)) {
    std::fprintf(stderr, "veskfs_differential: %s exports no %s\n", library.c_str(),
                 missing.c_str());
    return 1;
  }
  // With --first 5 --count 3 this runs seeds 5, 6 and 7, each in a new Sequence with its own
  // sandbox.
  for (uint64_t seed = first; seed < first + count; ++seed) {
    const std::string lines = Sequence(api, seed, flush).Run(steps);
    // Written only once the whole seed is done, so a seed that ends in an exception prints none of
    // its lines.
    std::fwrite(lines.data(), 1, lines.size(), stdout);
  }
  // Flushing here lets output that cannot be written out turn into exit code 1.
  return std::fflush(stdout) == 0 ? 0 : 1;
}

}  // namespace
}  // namespace veskfs::differential

int main(int argc, char** argv) {
  try {
    return veskfs::differential::Main(argc, argv);
  } catch (const std::exception& e) {
    std::fprintf(stderr, "veskfs_differential: %s\n", e.what());
    return 1;
  }
}
