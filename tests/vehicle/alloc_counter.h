#pragma once
// Counts calls of the global operator new while counting is on. The test
// program replaces the allocation functions (alloc_counter.cpp) for this.

void CountAllocations(bool on);
long AllocationCount();
void ResetAllocationCount();
