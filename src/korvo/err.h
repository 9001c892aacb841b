// GL error reporting. GL errors never travel as results; DumpErr is called
// after GL operations throughout and once per frame, prints one pending
// error with the call stack, and stops the program at the third.
#pragma once

#include <string_view>

namespace korvo {

// Text for a GL error code: "invalid enum", "invalid value",
// "invalid operation", or "???" for any other code.
std::string_view err2str(unsigned code);

// Takes one pending GL error, if any, and reports it: the line
// "OpenGL error <code> ( <text> )" on standard output and the call stack on
// standard error. The third reported error of the run writes
// "too many errors" and the stack to standard error and exits with status 2.
// Needs a current GL context.
void DumpErr();

// How many GL errors DumpErr has reported so far in this process.
int ReportedGlErrors();

}  // namespace korvo
