// The scalar loops again, built for the 128-bit set's processor.
#define SCALAR_LOOPS_NS shader_bench_sse41
#include "scalar_loops.cpp"
