/* Heap allocations (malloc, calloc, realloc calls) made by the whole process so
 * far; counted by the benchmark binary's own allocator. */
#ifndef VESKFS_BENCH_COUNT_ALLOC_H
#define VESKFS_BENCH_COUNT_ALLOC_H

#ifdef __cplusplus
extern "C" {
#endif

unsigned long long BenchAllocations(void);

#ifdef __cplusplus
}
#endif

#endif /* VESKFS_BENCH_COUNT_ALLOC_H */
