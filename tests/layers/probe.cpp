// Compiled with one library's include directories and one included header
// (ONDREL_PROBE_HEADER), as a header of that library including it would be.
#include ONDREL_PROBE_HEADER
