// The header of a Syzygy table file, checked the way the probing library
// will read it: every field it sets its tables up from is held against the
// table's material (from its name) and the file's size, so that no header
// can make it allocate, write or recurse beyond what the file holds.
#pragma once

#include <cstdint>

// Why the header of the table file named name ("KRPvKB.rtbw" or .rtbz),
// whose bytes are data[0..size), cannot be used; nullptr when it is
// consistent. What no header check can see: the index and size tables and
// the compressed blocks themselves (a probe reading them wildly is a fault
// the guard catches), and values that are wrong but well-formed.
const char* syzygy_header_fault(const unsigned char* data, uint64_t size, const char* name);
