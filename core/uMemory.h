// Giving freed memory back to the system.
#pragma once

// Returns the heap's free pages to the system. After a large project is read or
// rebuilt, glibc keeps the freed blocks of the peak for later use (large blocks
// then come from the heap rather than mmap), so the resident size stays at the
// peak long after the work is done. Costs a few milliseconds on a large heap:
// call it after such work, not on every change. Does nothing elsewhere.
void ReturnFreeMemory();
