// Standard output, where every command writes its results. Every write is
// checked: the first failure and its reason are kept, later writes are not
// tried, and the end of the run turns lost output into exit status 1.
#ifndef VESK_OUTPUT_H
#define VESK_OUTPUT_H

#include <cstddef>
#include <string>

namespace vesk {

// printf to standard output; false once output has failed.
#if defined(__GNUC__) && !defined(_WIN32)
__attribute__((format(printf, 1, 2)))
#endif
bool Print(const char* format, ...);

// Bytes to standard output; false once output has failed.
bool WriteOutput(const void* data, size_t size);

// Whether a write to standard output has failed.
bool OutputFailed();

// The run's exit status once its output is flushed: status, or kFailed when
// output was lost, with "vesk: write error: REASON" on standard error, except
// when the reader of a pipe has gone away (vesk ... | head): then the tool ends
// quietly, as the end of the pipe asked.
int FinishOutput(int status);

}  // namespace vesk

#endif  // VESK_OUTPUT_H
