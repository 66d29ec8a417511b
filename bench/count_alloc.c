/* A counting allocator for the benchmark binary (glibc only).
 *
 * malloc, calloc and realloc are replaced by thin wrappers that count each call
 * and hand it to glibc's own allocator; free goes straight to glibc. Everything
 * in the process allocates through these: the library (operator new ends in
 * malloc), the C runtime's streams and PhysicsFS, so the counts of the three
 * ways are comparable. glibc documents replacing these functions; the other
 * entry points (memalign and friends) stay glibc's and release through the same
 * free. */
#include <stddef.h>

#include "count_alloc.h"

extern void* __libc_malloc(size_t size);
extern void* __libc_calloc(size_t count, size_t size);
extern void* __libc_realloc(void* pointer, size_t size);
extern void __libc_free(void* pointer);

static unsigned long long gAllocations;

unsigned long long BenchAllocations(void) {
  return __atomic_load_n(&gAllocations, __ATOMIC_RELAXED);
}

/* The benchmarks run on one thread: a plain increment, not a locked one, so
 * that counting adds next to nothing to the allocations it counts. */
static void Count(void) {
  __atomic_store_n(&gAllocations, __atomic_load_n(&gAllocations, __ATOMIC_RELAXED) + 1,
                   __ATOMIC_RELAXED);
}

void* malloc(size_t size) {
  Count();
  return __libc_malloc(size);
}

void* calloc(size_t count, size_t size) {
  Count();
  return __libc_calloc(count, size);
}

void* realloc(void* pointer, size_t size) {
  Count();
  return __libc_realloc(pointer, size);
}

void free(void* pointer) {
  __libc_free(pointer);
}
