// The help text and the version line.
#include "graph/app/help.h"

#include <algorithm>
#include <cstring>

#include "korvo/print.h"

namespace graph {

const std::vector<ControlHelp>& ControlsHelp() {
  // Built on the first call and kept until the program ends, so the returned reference stays
  // valid. The rows are printed in the order they stand here.
  static const std::vector<ControlHelp> kControls = {
      {"W / S", "move the chart down / up"},
      {"A / D", "move the chart right / left"},
      {"Up / Down", "zoom in / out by 1 % per frame"},
      {"Left / Right", "turn the chart about its vertical axis"},
      {"Keypad 1", "undo all turns (position and zoom stay)"},
      {"F", "fit: show the visible plots' data filling the window, turns undone"},
      {"V", "value readout on / off: a pick then shows the point's values"},
      {"P", "save the picture as tarnel-YYYYMMDD-HHMMSS.png in the working directory"},
      {"R", "reload the configuration and its CSV files; the view and an isolated plot stay"},
      {"L", "legend on / off: the plots' names and colours in the bottom right corner"},
      {"Shift+X / Shift+Y", "x / y axis logarithmic on / off: log10 of the values, that axis fitted to them"},
      {"Wheel", "zoom in (up) or out (down) by 10 % per step, about the window centre"},
      {"Shift + wheel", "zoom in / out by 10 % per step about the point under the cursor, which stays there"},
      {"Control + wheel", "zoom along x only, about the cursor"},
      {"Alt + wheel", "zoom along y only, about the cursor"},
      {"Shift + left drag", "box zoom: the view shows the rectangle dragged (Escape during the drag cancels)"},
      {"Backspace", "back to the view before the last jump (up to 100 views are kept)"},
      {"Shift + Backspace", "forward again to the view Backspace left"},
      {"Left drag", "pan: the chart follows the cursor"},
      {"Right drag",
       "stretch: right/left stretches or shrinks along x, up/down along y (dragging far left mirrors the chart)"},
      {"Left Control + right drag",
       "turn: left/right about the vertical axis, up/down about the horizontal axis (tilt limited to ±1.5 radians)"},
      {"Left click (without moving)", "pick the point under the cursor"},
      {"Mouse move (readout on)",
       "without a button held: list each visible plot's point nearest the cursor, within 8 pixels, with its values"},
      {"Left click on a legend row", "show or hide that plot (no pick)"},
      {"Q", "quit"},
  };
  return kControls;
}

std::vector<std::string> HelpLines(const std::string& program) {
  // The eight spaces that open the further usage lines match the width of "Usage:" and its two
  // spaces, so that the program names stand in one column.
  std::vector<std::string> lines{
      "Usage:  " + program + " graphconfig.json",
      "        " + program + " --help | -h | --version",
      "        " + program + " FILE.csv... | -",
      "        " + program + " --print-config FILE.csv...",
      "Start with data files (.csv .tsv .tab .txt .dat, also .gz; - reads standard input), opened as they are,",
      "or with a chart configuration (JSON), described in man tarnel and the README."};
  // The width counts bytes, which equals columns only while the inputs are plain ASCII; the "±"
  // stands in an action, which is not padded. The longest input, "Left click (without moving)",
  // has 27 characters, so each action starts after 2 + 27 + 2 = 31 characters, and "Q" gets 26
  // spaces of padding.
  size_t width = 0;
  for (const ControlHelp& control : ControlsHelp()) width = std::max(width, std::strlen(control.input));
  for (const ControlHelp& control : ControlsHelp()) {
    std::string input = control.input;
    // This can only lengthen the input, never cut it, since the width is the largest of them all.
    input.resize(width, ' ');
    lines.push_back("  " + input + "  " + control.action);
  }
  return lines;
}

std::optional<int> AnswerInformationOption(int argc, char** argv, std::string_view version) {
  // argc counts the program's name too, so 2 means one argument. An option next to anything else,
  // such as --help with a file name, is not answered here.
  if (argc != 2) return std::nullopt;
  // As a string_view, so that == compares the characters and not the pointers.
  const std::string_view option = argv[1];
  if (option == "--help" || option == "-h") {
    // argv[0] may be null, and a std::string must not be made from a null pointer; the usage lines
    // then show no name.
    for (const std::string& line : HelpLines(argv[0] ? argv[0] : "")) korvo::Println(line);
    // A returned 0 is still a set optional: the caller must test whether there is a value, not
    // whether the value is nonzero.
    return 0;
  }
  if (option == "--version") {
    korvo::Println("tarnel", version);
    return 0;
  }
  // A single file name, "-" and unknown options all end up here, with nothing printed.
  return std::nullopt;
}

}  // namespace graph
