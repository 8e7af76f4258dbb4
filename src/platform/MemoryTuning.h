#pragma once

// Blocks of 256 KiB and more (a decoded data file, a read buffer) are taken
// from and given back to the system each time, instead of staying with the
// allocator after they are freed: an import that reads one file after
// another, on several threads, then holds no more memory than the files in
// hand. Call once at the start of a program.
void ReturnLargeBlocksToSystem();
