// The published checksums of the standard Syzygy tables: every file of 3 to 7
// pieces ends with 16 bytes that its generator computed over the rest, and
// the lists of those values name each file. A file whose last 16 bytes differ
// from its name's value is cut short, overwritten at its end, or another
// table under that name.
#pragma once

// The 16 bytes a standard file of this name ("KQvK.rtbw") ends with, or
// nullptr for a name that is no standard table.
const unsigned char* syzygy_published_tail(const char* file_name);
