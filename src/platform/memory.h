#pragma once
// Long tunes allocate and free lists of hundreds of thousands of lines at every command.
// glibc hands such large blocks back to the kernel when they are freed, and the next command
// pays a page fault for every 4 KiB it touches again. Keeping freed memory in the process
// makes the second command as fast as the first should have been.
namespace sonorak {

// Call once at start-up, before the first large list.
void KeepFreedMemory();

} // namespace sonorak
