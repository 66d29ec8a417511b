// The arrays that hold the names an enumerator hands out.
//
// A host walking a directory takes a name and gives it back for every entry;
// a new[] and a delete[] each time cost more than the rest of the step. So the
// last array given back is kept, in one process-wide slot, and the next name
// short enough for it is handed out in it. Whatever a host gets is still an array
// from new[] of at least its text's length and a NUL, which the host may also
// delete[] itself. Nothing is kept about a directory: only the memory.
#ifndef VESKFS_BACKEND_NAME_ARRAY_H
#define VESKFS_BACKEND_NAME_ARRAY_H

#include <cstddef>

namespace veskfs {

// A new[] array of at least bytes chars: the kept one for a short name.
// Throws std::bad_alloc, keeping nothing back, when a new one cannot be had.
char* TakeNameArray(size_t bytes);
// Takes back an array from TakeNameArray (null is ignored), keeping it for the
// next short name; the array kept before goes back to the heap.
void ReturnNameArray(char* array);
// Gives the kept array back to the heap. The library does so as it is
// unloaded (and from then on keeps none); tests that count allocations do it
// before they count.
void ReleaseNameArrays();

}  // namespace veskfs

#endif  // VESKFS_BACKEND_NAME_ARRAY_H
