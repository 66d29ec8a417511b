// Allocation-failure testing: a replacement of the global operator new and
// delete that counts live allocations and fails a chosen one, and a sweep that
// fails each allocation of one call in turn.
//
// alloc_fault.cpp replaces the allocator of the whole program it is linked
// into, so it is linked only into dedicated test binaries (alloc_sweep_test,
// and mount_unload_test, which counts what the loaded library frees). The
// replacement only sees allocations made by code that calls this program's
// operator new: the library linked statically, or a shared one that binds to
// the program's exported operator new.
#ifndef VESKFS_TESTS_SUPPORT_ALLOC_FAULT_H
#define VESKFS_TESTS_SUPPORT_ALLOC_FAULT_H

#include <functional>
#include <string>

namespace veskfs::test {

// Blocks from operator new / new[] (any form) not yet given back.
long LiveAllocations();

// Makes the nth allocation from now fail, once (1: the very next one): the
// throwing forms throw std::bad_alloc, the nothrow forms return null. 0 disarms.
void FailAllocation(long nth);
// True once the failure armed by the last FailAllocation has happened.
bool AllocationFailed();

// The file descriptors the process has open, so that a sweep also sees streams
// and directory searches left open. -1 where they cannot be counted (then they
// are not checked).
int OpenDescriptors();

// Sweeps one call through its allocations. attempt makes the call and returns
// true when the call returned its success value; cleanup runs after every
// attempt and releases whatever it made (the handle of a successful call,
// entries written to disk).
//
// Run n fails the nth allocation of attempt. Every run in which the failure
// happened must return the failure value and leave the live-allocation and
// descriptor counts where they were before it. The sweep ends with the first
// run whose call made fewer than n allocations: that call must succeed, and it
// and its cleanup together must leave the counts where they were. The call must
// allocate at all, or nothing has been swept.
//
// Returns the number of runs (the number of allocations the call makes, plus
// one) and prints it with the test's name and label. Anything that makes a lasting object on first
// use (a process-wide table) must be used once before the sweep.
long SweepAllocations(const std::function<bool()>& attempt, const std::function<void()>& cleanup,
                      const std::string& label = std::string());

}  // namespace veskfs::test

#endif  // VESKFS_TESTS_SUPPORT_ALLOC_FAULT_H
