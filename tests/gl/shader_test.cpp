// Shader programs on the real driver: what each stage is compiled from,
// optional stages, and the messages of compile and link failures.
#include <gtest/gtest.h>

#include <set>
#include <sstream>

#include "gl_context.h"
#include "korvo/assets.h"
#include "korvo/shader.h"

namespace {

using ShaderTest = GlTest;

// Stages that call libcolour(), which only lib.xs defines.
constexpr char kVertex[] = R"(#version 420
vec4 libcolour();
void main() { gl_Position = libcolour(); }
)";
constexpr char kFragment[] = R"(#version 420
vec4 libcolour();
layout(location = 0) out vec4 colour;
void main() { colour = libcolour(); }
)";
// Has no #version line because it is appended after a stage's text, and GLSL allows that directive
// only at the start of a source. For the same reason the stages declare libcolour() themselves:
// its body comes after their main().
constexpr char kLibrary[] = "vec4 libcolour() { return vec4(0.25); }\n";

// Takes triangles, which is what the tessellation evaluation stage below puts out; the two layouts
// must agree or the full program will not link.
constexpr char kGeometry[] = R"(#version 420
layout(triangles) in;
layout(triangle_strip, max_vertices = 3) out;
vec4 libcolour();
void main() {
  for (int i = 0; i < 3; ++i) {
    gl_Position = gl_in[i].gl_Position + libcolour();
    EmitVertex();
  }
  EndPrimitive();
}
)";
constexpr char kTessControl[] = R"(#version 420
layout(vertices = 3) out;
vec4 libcolour();
void main() {
  gl_out[gl_InvocationID].gl_Position = gl_in[gl_InvocationID].gl_Position + libcolour();
  gl_TessLevelOuter[0] = 1.0;
  gl_TessLevelOuter[1] = 1.0;
  gl_TessLevelOuter[2] = 1.0;
  gl_TessLevelInner[0] = 1.0;
}
)";
constexpr char kTessEvaluation[] = R"(#version 420
layout(triangles) in;
vec4 libcolour();
void main() {
  gl_Position = gl_TessCoord.x * gl_in[0].gl_Position + gl_TessCoord.y * gl_in[1].gl_Position +
                gl_TessCoord.z * gl_in[2].gl_Position + libcolour();
}
)";
// The version line is valid, so it is the body that fails to compile.
constexpr char kBroken[] = "#version 420\nvoid main() { this is not glsl }\n";

// The extension carries its own dot. Registering a name again replaces its text, which the compile
// failure test relies on to break a stage it has just registered whole.
void Register(const std::string& program, const std::string& extension, const std::string& text) {
  korvo::HardcodeAsset("shader", program + extension, text);
}

// The starting -1 survives a failed query and equals neither GL_TRUE nor GL_FALSE, so a bad
// program name cannot pass a status check.
GLint ProgramValue(GLuint program, GLenum what) {
  GLint value = -1;
  glGetProgramiv(program, what, &value);
  return value;
}

// The source of every attached shader, by shader type.
std::map<GLenum, std::string> AttachedSources(GLuint program) {
  // Room for more than the five stage types used here; any shaders beyond eight would be left out
  // of the result.
  GLuint names[8];
  GLsizei count = 0;
  glGetAttachedShaders(program, 8, &count, names);
  std::map<GLenum, std::string> sources;
  for (GLsizei i = 0; i < count; ++i) {
    GLint type = 0, length = 0;
    glGetShaderiv(names[i], GL_SHADER_TYPE, &type);
    // This length counts the terminating null, while glGetShaderSource writes back the length
    // without it. A source of "abc" gives 4 here and 3 after the read, so the resize drops the
    // extra character that would spoil a comparison.
    glGetShaderiv(names[i], GL_SHADER_SOURCE_LENGTH, &length);
    std::string text(length, '\0');
    glGetShaderSource(names[i], length, &length, text.data());
    text.resize(length);
    sources[GLenum(type)] = text;
  }
  return sources;
}

// A final newline adds no entry, but a blank line does: "a\n" gives one line, "a\n\n" gives two,
// the second empty. The check for doubled newlines in printed logs depends on this.
std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

// Each stage calls libcolour() without defining it, so a stage that missed the library could not
// link.
TEST_F(ShaderTest, LibraryIsAppendedToEveryStageIncludingOptionalOnes) {
  korvo::HardcodeAsset("shader", "lib.xs", kLibrary);
  Register("full", ".vs", kVertex);
  Register("full", ".fs", kFragment);
  Register("full", ".gs", kGeometry);
  Register("full", ".tcs", kTessControl);
  Register("full", ".tes", kTessEvaluation);
  testing::internal::CaptureStdout();
  auto built = korvo::NamedShader("full");
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
  ASSERT_TRUE(built.has_value()) << built.error().text;
  ASSERT_NE(built->program, 0u);
  EXPECT_EQ(ProgramValue(built->program, GL_LINK_STATUS), GL_TRUE);
  std::map<GLenum, std::string> expected = {
      {GL_VERTEX_SHADER, std::string(kVertex) + kLibrary},
      {GL_FRAGMENT_SHADER, std::string(kFragment) + kLibrary},
      {GL_GEOMETRY_SHADER, std::string(kGeometry) + kLibrary},
      {GL_TESS_CONTROL_SHADER, std::string(kTessControl) + kLibrary},
      {GL_TESS_EVALUATION_SHADER, std::string(kTessEvaluation) + kLibrary},
  };
  // Comparing whole maps also catches an extra or absent stage, and the exact text shows that
  // nothing is put between stage and library. It needs the shaders to stay attached after linking.
  EXPECT_EQ(AttachedSources(built->program), expected);
}

TEST_F(ShaderTest, WithoutLibraryTextStagesCompileAsStoredAndUseMakesTheProgramCurrent) {
  korvo::HardcodeAsset("shader", "lib.xs", "");
  Register("plain", ".vs", "#version 420\nvoid main() { gl_Position = vec4(0.0); }\n");
  Register("plain", ".fs", "#version 420\nout vec4 c;\nvoid main() { c = vec4(1.0); }\n");
  auto built = korvo::NamedShader("plain");
  ASSERT_TRUE(built.has_value()) << built.error().text;
  EXPECT_EQ(ProgramValue(built->program, GL_LINK_STATUS), GL_TRUE);
  // Vertex and fragment alone: an optional stage with no source is skipped without an error.
  EXPECT_EQ(ProgramValue(built->program, GL_ATTACHED_SHADERS), 2);
  EXPECT_EQ(AttachedSources(built->program)[GL_VERTEX_SHADER],
            "#version 420\nvoid main() { gl_Position = vec4(0.0); }\n");

  built->Use();
  GLint current = 0;
  glGetIntegerv(GL_CURRENT_PROGRAM, &current);
  EXPECT_EQ(GLuint(current), built->program);
  // A default Shader holds program 0, so using it leaves no program current.
  korvo::Shader{}.Use();
  glGetIntegerv(GL_CURRENT_PROGRAM, &current);
  EXPECT_EQ(current, 0);

  // Asked twice, the same name builds a second program.
  auto again = korvo::NamedShader("plain");
  ASSERT_TRUE(again.has_value());
  // Programs are not cached by name, so a caller that wants to share one must keep the Shader it
  // was given.
  EXPECT_NE(again->program, built->program);
}

// A broken stage names the program (not the file) and its stage type,
// then the driver's log; the program is still linked, fails, and returned.
TEST_F(ShaderTest, CompileFailureNamesStageAndProgramThenLinkFails) {
  korvo::HardcodeAsset("shader", "lib.xs", "");
  const struct {
    const char* extension;
    const char* word;
  } cases[] = {
      {".vs", "vertex"},
      {".fs", "fragment"},
      {".gs", "geometry"},
      {".tcs", "tessellation control"},
      {".tes", "tessellation evaluation"},
  };
  for (const auto& c : cases) {
    // Skipping the dot turns ".tcs" into "brokentcs". A name per case keeps a broken optional
    // stage from being picked up by the cases after it.
    std::string program = std::string("broken") + (c.extension + 1);
    Register(program, ".vs", "#version 420\nvoid main() { gl_Position = vec4(0.0); }\n");
    Register(program, ".fs", "#version 420\nout vec4 c;\nvoid main() { c = vec4(1.0); }\n");
    // Must come after the two valid stages: for .vs and .fs it overwrites one of them, for the
    // others it adds a third stage.
    Register(program, c.extension, kBroken);
    testing::internal::CaptureStdout();
    auto built = korvo::NamedShader(program);
    std::string out = testing::internal::GetCapturedStdout();
    SCOPED_TRACE(out);
    // A compile failure is reported by printing, not through the error value, so callers must not
    // take a returned Shader as proof that it linked.
    ASSERT_TRUE(built.has_value());
    EXPECT_NE(built->program, 0u);
    EXPECT_EQ(ProgramValue(built->program, GL_LINK_STATUS), GL_FALSE);
    std::vector<std::string> lines = Lines(out);
    // The least possible output: the compile heading, one line of its log, "link failed", and one
    // line of the link log.
    ASSERT_GE(lines.size(), 4u);
    EXPECT_EQ(lines[0], std::string(c.word) + " shader compile failed (" + program + ")");
    EXPECT_NE(lines[1].find("error"), std::string::npos);  // the driver's compile log
    // Searched for, since the compile log above it may run to several lines.
    auto link = std::find(lines.begin(), lines.end(), "link failed");
    ASSERT_NE(link, lines.end());
    // Guards the dereference below when "link failed" is the last line.
    ASSERT_NE(link + 1, lines.end());
    EXPECT_FALSE((link + 1)->empty());  // the driver's link log
    for (const std::string& line : lines) EXPECT_FALSE(line.empty()) << "a log's own newline was printed";
  }
}

TEST_F(ShaderTest, MissingVertexOrFragmentSourceIsTheOnlyErrorAndPrintsNothing) {
  // Gives this program a vertex source so that the lookup gets as far as the missing fragment one.
  Register("halfdone", ".vs", "#version 420\nvoid main() {}\n");
  const struct {
    const char* program;
    const char* path;
  } cases[] = {
      {"nosuchprogram", "assets/shader/nosuchprogram.vs"},
      {"halfdone", "assets/shader/halfdone.fs"},
      {"", "assets/shader/.vs"},
  };
  for (const auto& c : cases) {
    testing::internal::CaptureStdout();
    auto built = korvo::NamedShader(c.program);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
    ASSERT_FALSE(built.has_value()) << c.program;
    // Vertex is looked up first: "nosuchprogram" lacks both sources, yet its error names the .vs
    // path. Only the path is matched, leaving the rest of the message free to change.
    EXPECT_NE(built.error().text.find(c.path), std::string::npos) << built.error().text;
  }
}

}  // namespace
