#pragma once
// Heap allocations made by the benchmark binary so far: osc_bench.cpp replaces the
// global operator new with a counting one, and every benchmark may read the count.

namespace ondrel::bench {

long Allocations();

}  // namespace ondrel::bench
