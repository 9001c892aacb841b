// Compiling stages and linking programs from the asset store.
#include "korvo/shader.h"

#include <string>

#include "korvo/assets.h"
#include "korvo/escape.h"
#include "korvo/print.h"

namespace korvo {

namespace {

// The word for a stage type in compile messages.
const char* StageWord(GLenum kind) {
  switch (kind) {
    case GL_VERTEX_SHADER: return "vertex";
    case GL_FRAGMENT_SHADER: return "fragment";
    case GL_GEOMETRY_SHADER: return "geometry";
    case GL_TESS_CONTROL_SHADER: return "tessellation control";
    case GL_TESS_EVALUATION_SHADER: return "tessellation evaluation";
    default: return "???";
  }
}

// Prints a driver's info log as one line. Logs end with a newline and a
// terminating zero of their own; both are dropped so the printer's newline
// is the only one. An empty log prints nothing.
void PrintLog(std::string log) {
  while (!log.empty() && (log.back() == '\0' || log.back() == '\n' || log.back() == '\r')) log.pop_back();
  if (!log.empty()) Println(log);
}

std::string ShaderLog(GLuint name) {
  GLint length = 0;
  glGetShaderiv(name, GL_INFO_LOG_LENGTH, &length);
  if (length <= 0) return {};
  std::string log(length, '\0');
  GLsizei written = 0;
  glGetShaderInfoLog(name, length, &written, log.data());
  log.resize(written);
  return log;
}

std::string ProgramLog(GLuint program) {
  GLint length = 0;
  glGetProgramiv(program, GL_INFO_LOG_LENGTH, &length);
  if (length <= 0) return {};
  std::string log(length, '\0');
  GLsizei written = 0;
  glGetProgramInfoLog(program, length, &written, log.data());
  log.resize(written);
  return log;
}

// The optional stages, in the order they are attached.
struct OptionalStage {
  const char* extension;
  GLenum kind;
};
constexpr OptionalStage kOptionalStages[] = {
    {".gs", GL_GEOMETRY_SHADER},
    {".tcs", GL_TESS_CONTROL_SHADER},
    {".tes", GL_TESS_EVALUATION_SHADER},
};

}  // namespace

void Shader::Use() const { glUseProgram(program); }

GLuint shader(std::string_view source, GLenum kind, std::string_view name) {
  GLuint stage = glCreateShader(kind);
  std::string text(source);
  const GLchar* pointer = text.c_str();
  glShaderSource(stage, 1, &pointer, nullptr);
  glCompileShader(stage);
  GLint status = 0;
  glGetShaderiv(stage, GL_COMPILE_STATUS, &status);
  if (status != GL_TRUE) {
    std::string program = EscapeName(name);
    Printf("%s shader compile failed (%s)\n", StageWord(kind), program.c_str());
    PrintLog(ShaderLog(stage));
  }
  return stage;
}

Result<Shader> NamedShader(std::string_view name) {
  std::string library = LoadAsset("shader", "lib.xs").value_or("");
  std::string base(name);
  auto vertex = LoadAsset("shader", base + ".vs");
  if (!vertex) return Fail(vertex.error());
  auto fragment = LoadAsset("shader", base + ".fs");
  if (!fragment) return Fail(fragment.error());

  GLuint vertex_stage = shader(*vertex + library, GL_VERTEX_SHADER, name);
  GLuint fragment_stage = shader(*fragment + library, GL_FRAGMENT_SHADER, name);
  GLuint program = glCreateProgram();
  glAttachShader(program, vertex_stage);
  glAttachShader(program, fragment_stage);
  for (const OptionalStage& optional : kOptionalStages) {
    auto source = LoadAsset("shader", base + optional.extension);
    if (!source) continue;
    glAttachShader(program, shader(*source + library, optional.kind, name));
  }

  glLinkProgram(program);
  GLint status = 0;
  glGetProgramiv(program, GL_LINK_STATUS, &status);
  if (status != GL_TRUE) {
    Println("link failed");
    PrintLog(ProgramLog(program));
  }
  return Shader{program};
}

}  // namespace korvo
