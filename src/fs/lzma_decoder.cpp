#include "fs/lzma_decoder.h"

#include <cstring>
#include <new>

#ifdef _WIN32
// The SDK's Types.h brings in windows.h: none of its macros are wanted here.
#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#ifndef NOMINMAX
#define NOMINMAX
#endif
#endif
#include <LzmaDec.h>

// Defined in LzmaDec.c without a declaration in its header: starts the range
// coder again, and the dictionary and the coder's state where asked. LZMA2
// chunks need each of the three on its own.
extern "C" void LzmaDec_InitDicAndState(CLzmaDec* p, Bool initDic, Bool initState);

namespace veskfs {
namespace {

constexpr size_t kInputBytes = 16 * 1024;
constexpr size_t kFirstDictionaryBytes = 64 * 1024;

void* SdkAlloc(void*, size_t size) {
  return new (std::nothrow) unsigned char[size];
}
void SdkFree(void*, void* block) {
  delete[] static_cast<unsigned char*>(block);
}
ISzAlloc gSdkAlloc = {SdkAlloc, SdkFree};

// An LZMA2 dictionary size from its one property byte: 2 or 3 times a power
// of two, 40 for the largest the format has.
bool Lzma2DictionarySize(unsigned char property, uint64_t* size) {
  if (property > 40) return false;
  *size = property == 40 ? 0xFFFFFFFFu : (uint64_t{2} | (property & 1u)) << (property / 2u + 11u);
  return true;
}

}  // namespace

struct LzmaDecoder::State {
  LzmaKind kind;
  std::shared_ptr<const ByteSource> source;
  uint64_t start, packedSize, outputSize;
  uint64_t dictionaryTarget;  // the size the dictionary grows to

  CLzmaDec dec;
  std::unique_ptr<unsigned char[]> dictionary;
  std::unique_ptr<unsigned char[]> input;
  size_t inputAt = 0, inputEnd = 0;  // unread bytes of input
  uint64_t consumed = 0;             // bytes of the stream read into input
  uint64_t produced = 0;
  LzmaResult failure = LzmaResult::kOk;

  // LZMA2: the chunk being decoded.
  uint64_t chunkLeft = 0;   // its output not yet produced
  uint64_t packedLeft = 0;  // its LZMA input not yet given to the decoder
  bool chunkStored = false;
  bool ended = false;  // the end marker was read
  bool needDictionaryReset = true, needProperties = true, needStateReset = true;

  ~State() { LzmaDec_FreeProbs(&dec, &gSdkAlloc); }

  // The next byte of the stream, false at its end or on a failed read.
  bool TakeByte(unsigned char* byte) {
    if (inputAt == inputEnd && !Refill()) return false;
    *byte = input[inputAt++];
    return true;
  }
  bool Refill() {
    if (consumed == packedSize) return false;
    const uint64_t left = packedSize - consumed;
    const size_t piece = left < kInputBytes ? static_cast<size_t>(left) : kInputBytes;
    if (!source->ReadExact(input.get(), piece, start + consumed)) {
      failure = LzmaResult::kIoError;
      return false;
    }
    consumed += piece;
    inputAt = 0;
    inputEnd = piece;
    return true;
  }

  // The window is flat until it reaches its target size: grown by copying,
  // no byte of history moves within it. At the target it wraps.
  void MakeRoom() {
    if (dec.dicPos < dec.dicBufSize) return;
    if (dec.dicBufSize < dictionaryTarget) {
      uint64_t grown = dec.dicBufSize * 2;
      if (grown > dictionaryTarget) grown = dictionaryTarget;
      std::unique_ptr<unsigned char[]> bigger(new unsigned char[static_cast<size_t>(grown)]);
      std::memcpy(bigger.get(), dictionary.get(), dec.dicBufSize);
      dictionary = std::move(bigger);
      dec.dic = dictionary.get();
      dec.dicBufSize = static_cast<SizeT>(grown);
    } else {
      dec.dicPos = 0;
    }
  }

  // Up to count bytes from the LZMA coder into out (at most limit of input
  // given it), *made set to the bytes produced.
  bool DecodeLzma(unsigned char* out, size_t count, uint64_t inputLimit, size_t* made) {
    *made = 0;
    MakeRoom();
    // At the end of the input the coder may still hold bytes of its own.
    if (inputAt == inputEnd && inputLimit > 0 && !Refill() && failure != LzmaResult::kOk)
      return false;
    size_t available = inputEnd - inputAt;
    if (available > inputLimit) available = static_cast<size_t>(inputLimit);
    size_t room = dec.dicBufSize - dec.dicPos;
    if (room > count) room = count;
    const SizeT before = dec.dicPos;
    SizeT taken = available;
    ELzmaStatus status;
    if (LzmaDec_DecodeToDic(&dec, before + room, input.get() + inputAt, &taken, LZMA_FINISH_ANY,
                            &status) != SZ_OK) {
      return false;
    }
    inputAt += taken;
    if (kind == LzmaKind::kLzma2) packedLeft -= taken;
    *made = dec.dicPos - before;
    std::memcpy(out, dictionary.get() + before, *made);
    // No output and no input taken: the stream ended (a mark) or ran dry.
    return *made > 0 || taken > 0;
  }

  // The next LZMA2 chunk's header.
  bool StartChunk() {
    unsigned char control;
    if (!TakeByte(&control)) return false;
    if (control == 0) {
      ended = true;
      return false;
    }
    unsigned char b[5];
    if (control == 1 || control == 2) {
      if (!TakeByte(&b[0]) || !TakeByte(&b[1])) return false;
      const bool reset = control == 1;
      if (!reset && needDictionaryReset) return false;
      if (reset) needProperties = needStateReset = true;
      needDictionaryReset = false;
      LzmaDec_InitDicAndState(&dec, reset ? 1 : 0, 0);
      chunkStored = true;
      chunkLeft = ((uint64_t{b[0]} << 8) | b[1]) + 1;
      return true;
    }
    if (control < 0x80) return false;
    for (int i = 0; i < 4; ++i)
      if (!TakeByte(&b[i])) return false;
    const unsigned mode = (control >> 5) & 3u;
    const bool resetDictionary = mode == 3;
    const bool resetState = mode > 0;
    if ((!resetDictionary && needDictionaryReset) || (!resetState && needStateReset)) return false;
    if (mode >= 2) {
      unsigned char p;
      if (!TakeByte(&p) || p >= 9 * 5 * 5) return false;
      const unsigned lc = p % 9u, lp = (p / 9u) % 5u, pb = p / 45u;
      if (lc + lp > 4) return false;  // the probabilities were sized for lc + lp = 4
      dec.prop.lc = lc;
      dec.prop.lp = lp;
      dec.prop.pb = pb;
      needProperties = false;
    } else if (needProperties) {
      return false;
    }
    needDictionaryReset = needStateReset = false;
    LzmaDec_InitDicAndState(&dec, resetDictionary ? 1 : 0, resetState ? 1 : 0);
    chunkStored = false;
    chunkLeft = ((uint64_t{control & 0x1Fu} << 16) | (uint64_t{b[0]} << 8) | b[1]) + 1;
    packedLeft = ((uint64_t{b[2]} << 8) | b[3]) + 1;
    return true;
  }

  // A stored chunk's bytes go through the window, as history for what follows.
  bool CopyStored(unsigned char* out, size_t count, size_t* made) {
    MakeRoom();
    if (inputAt == inputEnd && !Refill()) return false;
    size_t piece = inputEnd - inputAt;
    size_t room = dec.dicBufSize - dec.dicPos;
    if (piece > room) piece = room;
    if (piece > count) piece = count;
    std::memcpy(dec.dic + dec.dicPos, input.get() + inputAt, piece);
    std::memcpy(out, input.get() + inputAt, piece);
    inputAt += piece;
    dec.dicPos += piece;
    if (dec.checkDicSize == 0 && dec.prop.dicSize - dec.processedPos <= piece)
      dec.checkDicSize = dec.prop.dicSize;
    dec.processedPos += static_cast<UInt32>(piece);
    *made = piece;
    return piece > 0;
  }

  bool Step(unsigned char* out, size_t count, size_t* made) {
    if (kind == LzmaKind::kLzma) return DecodeLzma(out, count, UINT64_MAX, made);
    *made = 0;
    if (chunkLeft == 0) {
      // The last chunk's input must all have been taken.
      if (packedLeft != 0 || !StartChunk()) return false;
    }
    if (count > chunkLeft) count = static_cast<size_t>(chunkLeft);
    const bool ok =
        chunkStored ? CopyStored(out, count, made) : DecodeLzma(out, count, packedLeft, made);
    chunkLeft -= *made;
    return ok;
  }
};

std::unique_ptr<LzmaDecoder> LzmaDecoder::Create(LzmaKind kind, const unsigned char* properties,
                                                 size_t propertiesSize,
                                                 std::shared_ptr<const ByteSource> source,
                                                 uint64_t start, uint64_t packedSize,
                                                 uint64_t outputSize, LzmaResult* result) {
  *result = LzmaResult::kNotSupported;
  unsigned char sdkProperties[LZMA_PROPS_SIZE];
  uint64_t dictionarySize = 0;
  if (kind == LzmaKind::kLzma) {
    if (propertiesSize != LZMA_PROPS_SIZE) return nullptr;
    std::memcpy(sdkProperties, properties, LZMA_PROPS_SIZE);
    dictionarySize = static_cast<uint64_t>(properties[1]) | (uint64_t{properties[2]} << 8) |
                     (uint64_t{properties[3]} << 16) | (uint64_t{properties[4]} << 24);
  } else {
    if (propertiesSize != 1 || !Lzma2DictionarySize(properties[0], &dictionarySize)) return nullptr;
    // Probabilities for the largest literal coder LZMA2 allows (lc + lp = 4);
    // each chunk that sets properties sets lc, lp and pb.
    sdkProperties[0] = 4;
    for (int i = 0; i < 4; ++i)
      sdkProperties[1 + i] = static_cast<unsigned char>(dictionarySize >> (8 * i));
  }
  if (dictionarySize < 4096) dictionarySize = 4096;
  const uint64_t target = dictionarySize < outputSize ? dictionarySize : outputSize;
  if (target > kMaxLzmaDictionaryBytes || target > SIZE_MAX / 2) return nullptr;
  if (start > source->size() || packedSize > source->size() - start) {
    *result = LzmaResult::kCorrupt;
    return nullptr;
  }

  std::unique_ptr<State> state(new State);
  state->kind = kind;
  state->source = std::move(source);
  state->start = start;
  state->packedSize = packedSize;
  state->outputSize = outputSize;
  state->dictionaryTarget = target < 1 ? 1 : target;
  LzmaDec_Construct(&state->dec);
  const SRes made = LzmaDec_AllocateProbs(&state->dec, sdkProperties, LZMA_PROPS_SIZE, &gSdkAlloc);
  if (made == SZ_ERROR_MEM) throw std::bad_alloc();
  if (made != SZ_OK) return nullptr;
  const uint64_t first = state->dictionaryTarget < kFirstDictionaryBytes ? state->dictionaryTarget
                                                                         : kFirstDictionaryBytes;
  state->dictionary.reset(new unsigned char[static_cast<size_t>(first)]);
  state->dec.dic = state->dictionary.get();
  state->dec.dicBufSize = static_cast<SizeT>(first);
  state->input.reset(new unsigned char[kInputBytes]);
  std::unique_ptr<LzmaDecoder> decoder(new LzmaDecoder(std::move(state)));
  decoder->Restart();
  *result = LzmaResult::kOk;
  return decoder;
}

LzmaDecoder::LzmaDecoder(std::unique_ptr<State> state) : state_(std::move(state)) {}
LzmaDecoder::~LzmaDecoder() = default;

void LzmaDecoder::Restart() {
  State& s = *state_;
  LzmaDec_Init(&s.dec);
  s.inputAt = s.inputEnd = 0;
  s.consumed = 0;
  s.produced = 0;
  s.failure = LzmaResult::kOk;
  s.chunkLeft = s.packedLeft = 0;
  s.chunkStored = false;
  s.ended = false;
  s.needDictionaryReset = s.needProperties = s.needStateReset = true;
}

uint64_t LzmaDecoder::Produced() const {
  return state_->produced;
}

LzmaResult LzmaDecoder::Read(unsigned char* out, size_t count) {
  State& s = *state_;
  if (s.failure != LzmaResult::kOk) return s.failure;
  if (count > s.outputSize - s.produced) {
    s.failure = LzmaResult::kCorrupt;
    return s.failure;
  }
  while (count > 0) {
    size_t made = 0;
    const bool ok = s.Step(out, count, &made);
    s.produced += made;
    out += made;
    count -= made;
    if (!ok && count > 0) {
      if (s.failure == LzmaResult::kOk) s.failure = LzmaResult::kCorrupt;
      return s.failure;
    }
  }
  return LzmaResult::kOk;
}

ArchiveStatus ArchiveStatusOf(LzmaResult result) {
  switch (result) {
    case LzmaResult::kOk:
      return ArchiveStatus::kOk;
    case LzmaResult::kNotSupported:
      return ArchiveStatus::kNotSupported;
    case LzmaResult::kIoError:
      return ArchiveStatus::kIoError;
    case LzmaResult::kCorrupt:
      break;
  }
  return ArchiveStatus::kCorrupt;
}

}  // namespace veskfs
