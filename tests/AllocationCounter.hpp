// Counting heap allocations in tests: the test program's global operator new
// and SDL's allocator (AllocationCounter.cpp) count every call made between
// Start and Stop.
#pragma once

namespace allocations {

void Start();
// The allocations since Start; counting ends.
long Stop();

} // namespace allocations
