// A chart configuration written back as JSON in the format the decoder
// reads (config.h): the configuration that --print-config shows. Pure
// logic, no GL.
#pragma once

#include <string>

#include "graph/data/config.h"

namespace graph {

// The configuration as JSON: every field that is not at its default, one
// source, constant or plot per line; numbers as the shortest text that
// reads back as the same single-precision value. Decoding the text gives
// config back.
std::string ConfigJson(const Config& config);

}  // namespace graph
