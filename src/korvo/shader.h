// Shader programs built from named sources in the asset store: one linked
// GL program per program name, with the shared library text lib.xs
// appended to every stage.
#pragma once

#include <string_view>

#include "korvo/gl.h"
#include "korvo/result.h"

namespace korvo {

// A linked GL program name held by value; 0 means no program.
struct Shader {
  GLuint program = 0;

  // Makes the program current (program 0 unbinds). Needs a current GL context.
  void Use() const;
};

// Compiles one stage of GL type kind from source and returns the new shader
// name, also when compiling failed. On failure prints
// "<stage word> shader compile failed (<name>)" and the driver's log; name
// is the program name, used only in that message. Needs a current GL context.
GLuint shader(std::string_view source, GLenum kind, std::string_view name);

// Builds the program name from the shader assets name.vs and name.fs
// (required) and name.gs, name.tcs, name.tes (each used if it loads), each
// followed by lib.xs if that loads. Fails with the load error, creating no
// GL object, only when name.vs or name.fs cannot be loaded; compile and link
// failures are printed and the program is returned all the same. Needs a
// current GL context.
Result<Shader> NamedShader(std::string_view name);

}  // namespace korvo
