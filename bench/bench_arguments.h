// The benchmarks' one shared option: they start as the entry does, keeping
// freed memory in the process, unless the first argument is
// --release-freed-memory, which leaves malloc's defaults for comparison.
#pragma once

#include <benchmark/benchmark.h>

#include <string>

#include "graph/frame.h"

// Applies the choice, removes the option from the arguments and names the
// choice in the benchmark's context.
inline void ApplyFreedMemoryOption(int& argc, char**& argv) {
  const bool keep = !(argc > 1 && std::string(argv[1]) == "--release-freed-memory");
  if (keep) {
    graph::KeepFreedMemory();
  } else {
    argv[1] = argv[0];
    --argc;
    ++argv;
  }
  benchmark::AddCustomContext("freed_memory", keep ? "kept (KeepFreedMemory)" : "released (malloc defaults)");
}
