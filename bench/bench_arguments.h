// The benchmarks' command-line options, each taken from the first argument
// and removed from the arguments before Google Benchmark reads them.
#pragma once

#include <benchmark/benchmark.h>

#include <optional>
#include <string>
#include <string_view>

#include "graph/draw/frame.h"

// Removes the first argument after the program's name.
inline void DropFirstArgument(int& argc, char**& argv) {
  argv[1] = argv[0];
  --argc;
  ++argv;
}

// When the first argument starts with prefix (e.g. "--chart="), removes it
// and returns what follows the prefix.
inline std::optional<std::string> TakeValueOption(int& argc, char**& argv, std::string_view prefix) {
  if (argc < 2 || !std::string_view(argv[1]).starts_with(prefix)) return std::nullopt;
  std::string value(std::string_view(argv[1]).substr(prefix.size()));
  DropFirstArgument(argc, argv);
  return value;
}

// The benchmarks start as the entry does, keeping freed memory in the
// process, unless the first argument is --release-freed-memory, which
// leaves malloc's defaults for comparison. Names the choice in the
// benchmark's context.
inline void ApplyFreedMemoryOption(int& argc, char**& argv) {
  const bool keep = !(argc > 1 && std::string_view(argv[1]) == "--release-freed-memory");
  if (keep)
    graph::KeepFreedMemory();
  else
    DropFirstArgument(argc, argv);
  benchmark::AddCustomContext("freed_memory", keep ? "kept (KeepFreedMemory)" : "released (malloc defaults)");
}

// Runs the registered benchmarks as Google Benchmark's own main does, once
// the caller has taken its options: 1 for an argument it does not know.
inline int RunBenchmarks(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
