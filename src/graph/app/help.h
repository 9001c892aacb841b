// The command line's informational options: --help (or -h) prints the
// usage line and one line per key and mouse action, --version prints
// "tarnel <version>"; both end the run with status 0 before any window is
// opened. Pure logic, no GL.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace graph {

// One row of the controls table: the input and what it does, worded as in
// the README's Controls table.
struct ControlHelp {
  const char* input;
  const char* action;
};

// Every key and mouse action of the viewer, in the README's order.
const std::vector<ControlHelp>& ControlsHelp();

// The lines --help prints: the usage line ("Usage:  <program>
// graphconfig.json"), the line naming the options, then one line per row
// of ControlsHelp, its input padded to a column.
std::vector<std::string> HelpLines(const std::string& program);

// With exactly one argument --help, -h or --version: prints the help lines
// or "tarnel <version>" and returns the exit status 0. Nothing for every
// other command line, which names a chart (or is a usage error).
std::optional<int> AnswerInformationOption(int argc, char** argv, std::string_view version);

}  // namespace graph
