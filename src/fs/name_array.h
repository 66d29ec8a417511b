// The arrays that hold the names an enumerator hands out.
//
// A host walking a directory takes a name and gives it back for every entry;
// a new[] and a delete[] each time cost more than the rest of the step. So the
// last array a thread gave back is kept for that thread, and the next name it
// takes that is short enough for it is handed out in it. Whatever a host gets
// is still an array from new[] of at least its text's length and a NUL, which
// the host may also delete[] itself. Nothing is kept about a directory: only
// the memory. A thread's array goes back to the heap as the thread ends, and
// every thread's as the library is unloaded.
#ifndef VESKFS_FS_NAME_ARRAY_H
#define VESKFS_FS_NAME_ARRAY_H

#include <cstddef>
#include <string_view>

namespace veskfs {

// A name array holding length bytes of text and a NUL: what a host is handed
// as a name, which veskfsFreeName takes back. It is a new[] array of at least
// that many chars: the one kept for the thread when the name is short enough.
// Throws std::bad_alloc, keeping nothing back, when a new one cannot be had.
char* NewNameArray(const char* text, size_t length);
// The name array of an entry's full name, as every enumeration hands it out:
// prefix (the enumeration's path) and name one after the other, then a '/'
// for a directory unless the text already ends in one. Built straight into
// the array. Throws as NewNameArray.
char* NewFullNameArray(std::string_view prefix, std::string_view name, bool directory);
// Takes back a name array (null is ignored), keeping it for the
// calling thread's next short name; the array it kept before goes back to the
// heap.
void ReturnNameArray(char* array);
// Gives the array kept for the calling thread back to the heap (and the one
// kept for threads beyond those the library keeps one for each). Tests that
// count allocations do it before they count.
void ReleaseNameArrays();

}  // namespace veskfs

#endif  // VESKFS_FS_NAME_ARRAY_H
