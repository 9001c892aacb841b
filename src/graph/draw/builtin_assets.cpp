// The viewer's built-in assets: the render pipeline "graph" and the GLSL
// texts of its five programs. They are registered before the entry runs,
// so the viewer needs no asset files; files of the same names under
// assets/ are never read.
#include <string>

#include "korvo/assets.h"

namespace graph {

namespace {

// Five stages: scatter points, line plots and candles into the off-screen
// "staging" buffer (stage 0 clears it), then the axes, then the copy of
// staging's colour to the window. The copy stage defines staging's two
// attachments: colour at 0 and the pick identifiers at 1.
constexpr const char* kGraphPipeline = R"([
  {"Fbo": "staging", "Shader": "graphpoints", "Clearfirst": true,
   "Materials": ["Scatter"], "RenderType": "triangles", "Textures": {}},
  {"Fbo": "staging", "Shader": "graphlines", "Clearfirst": false,
   "Materials": ["Line"], "RenderType": "lines", "Textures": {}},
  {"Fbo": "staging", "Shader": "graphcandles", "Clearfirst": false,
   "Materials": ["Candle"], "RenderType": "triangles", "Textures": {}},
  {"Fbo": "staging", "Shader": "lines", "Clearfirst": false,
   "RenderType": "lines", "Textures": {}},
  {"Fbo": "", "Shader": "graphcopy2screen", "Clearfirst": false,
   "RenderType": "triangles",
   "FboTextures": {
     "0": {"Fbo": "staging", "Index": 0, "Kind": "color", "AbsSize": [4096, 4096]},
     "1": {"Fbo": "staging", "Index": 1, "Kind": "uint32", "AbsSize": [4096, 4096]}}}
]
)";

// Scatter: one instanced square per point, 2h across in device units, so
// its size on screen does not change with zoom.
constexpr const char* kGraphPointsVertex = R"(#version 420
layout(location = 1) in float xpos;
layout(location = 2) in float ypos;
layout(location = 3) in float zpos;
layout(location = 4) in float size;
layout(location = 5) in float rcol;
layout(location = 6) in float gcol;
layout(location = 7) in float bcol;
layout(location = 8) in float acol;

uniform mat4 graphxfrm;
uniform uint startuid;

out vec4 rgba;
flat out uint uid_to_frag;

const vec2 corners[4] = vec2[4](vec2(-1.0, -1.0), vec2(1.0, -1.0), vec2(1.0, 1.0), vec2(-1.0, 1.0));

void main() {
  vec4 c = graphxfrm * vec4(xpos, ypos, zpos, 1.0);
  c = c / c.w;
  float h = max(size, 1.0 / 256.0);
  c.xy += corners[gl_VertexID] * h;
  rgba = vec4(rcol, gcol, bcol, acol);
  // Clip only beyond +-1000 in z, not +-1.
  c.z /= 1000.0;
  gl_Position = c;
  uid_to_frag = startuid + uint(gl_InstanceID);
}
)";

// Line plots: one line strip through the points. A segment's fragments
// take the identifier of its provoking (second) vertex.
constexpr const char* kGraphLinesVertex = R"(#version 420
layout(location = 1) in float xpos;
layout(location = 2) in float ypos;
layout(location = 3) in float zpos;
layout(location = 5) in float rcol;
layout(location = 6) in float gcol;
layout(location = 7) in float bcol;
layout(location = 8) in float acol;

uniform mat4 graphxfrm;
uniform uint startuid;

out vec4 rgba;
flat out uint uid_to_frag;

void main() {
  vec4 c = graphxfrm * vec4(xpos, ypos, zpos, 1.0);
  c = c / c.w;
  rgba = vec4(rcol, gcol, bcol, acol);
  c.z /= 1000.0;
  gl_Position = c;
  uid_to_frag = startuid + uint(gl_VertexID);
}
)";

// Candles: twelve instanced vertices per point, two triangles of body
// between opening and closing value and two of wick from low to high. The
// one-pixel offsets keep a candle visible when zoomed far out. Candles that
// do not close above their opening swap red and green.
constexpr const char* kGraphCandlesVertex = R"(#version 420
layout(location = 1) in float xpos;
layout(location = 2) in float yopen;
layout(location = 3) in float zpos;
layout(location = 4) in float size;
layout(location = 5) in float rcol;
layout(location = 6) in float gcol;
layout(location = 7) in float bcol;
layout(location = 8) in float acol;
layout(location = 9) in float yclose;
layout(location = 10) in float miny;
layout(location = 11) in float maxy;

uniform mat4 graphxfrm;
uniform uint startuid;
uniform vec2 screenres;

out vec4 rgba;
flat out uint uid_to_frag;

void main() {
  vec2 o = vec2(2.0 / screenres.x, 2.0 / screenres.y);
  float top = max(yopen, yclose);
  float bot = min(yopen, yclose);
  float body = size / 2.0;
  float wick = size / 8.0;
  vec2 p;
  vec2 offset;
  switch (gl_VertexID) {
    case 0: case 3: p = vec2(xpos - body, top); offset = vec2(0.0, o.y); break;
    case 1:         p = vec2(xpos + body, top); offset = vec2(o.x, o.y); break;
    case 2: case 4: p = vec2(xpos + body, bot); offset = vec2(o.x, 0.0); break;
    case 5:         p = vec2(xpos - body, bot); offset = vec2(0.0, 0.0); break;
    case 6: case 9: p = vec2(xpos - wick, miny); offset = vec2(0.0, o.y); break;
    case 7:         p = vec2(xpos + wick, miny); offset = vec2(o.x, o.y); break;
    case 8: case 10: p = vec2(xpos + wick, maxy); offset = vec2(o.x, 0.0); break;
    default:        p = vec2(xpos - wick, maxy); offset = vec2(0.0, 0.0); break;
  }
  vec4 c = graphxfrm * vec4(p, zpos, 1.0) + vec4(offset, 0.0, 0.0);
  rgba = yopen < yclose ? vec4(rcol, gcol, bcol, acol) : vec4(gcol, rcol, bcol, acol);
  c.z /= 1000.0;
  gl_Position = c;
  uid_to_frag = startuid + uint(gl_InstanceID);
}
)";

// The fragment stage of all three plot programs: the colour, shifted per
// plot, to attachment 0 and the pick identifier to attachment 1.
constexpr const char* kGraphPlotFragment = R"(#version 420
in vec4 rgba;
flat in uint uid_to_frag;

uniform vec3 colorshift;

layout(location = 0) out vec4 color;
layout(location = 1) out uint uid;

void main() {
  color = vec4(rgba.rgb * (colorshift + vec3(1.0)), rgba.a);
  uid = uid_to_frag;
}
)";

// Axes, ticks and labels: line segments in chart coordinates.
constexpr const char* kLinesVertex = R"(#version 420
layout(location = 1) in vec3 pos;

uniform mat4 graphxfrm;

void main() {
  vec4 c = graphxfrm * vec4(pos, 1.0);
  c = c / c.w;
  c.z /= 1000.0;
  gl_Position = c;
}
)";

// Axis ink is opaque red. It writes the identifier 0, "no point": an
// identifier output left unwritten holds whatever the driver leaves there,
// and a click on an axis would pick some plot's point.
constexpr const char* kLinesFragment = R"(#version 420
layout(location = 0) out vec4 color;
layout(location = 1) out uint uid;

void main() {
  color = vec4(1.0, 0.0, 0.0, 1.0);
  uid = 0u;
}
)";

// The copy to the window: a full-window rectangle from the vertex index
// alone, showing the lower-left corner of staging one texel per pixel.
constexpr const char* kCopyToScreenVertex = R"(#version 420
layout(binding = 0) uniform sampler2D color;

uniform vec2 screenres;

out vec2 uvpos;

const vec2 corners[4] = vec2[4](vec2(-1.0, -1.0), vec2(1.0, -1.0), vec2(1.0, 1.0), vec2(-1.0, 1.0));

void main() {
  vec2 p = corners[gl_VertexID];
  gl_Position = vec4(p, 0.0, 1.0);
  uvpos = (p * 0.5 + 0.5) * screenres / vec2(textureSize(color, 0));
}
)";

constexpr const char* kCopyToScreenFragment = R"(#version 420
in vec2 uvpos;

layout(binding = 0) uniform sampler2D color;
layout(binding = 1) uniform usampler2D not_used;

layout(location = 0) out vec3 fragcolor;

void main() {
  fragcolor = texture(color, uvpos).rgb;
}
)";

void RegisterBuiltinAssets() {
  korvo::HardcodeAsset("pipeline", "graph.json", kGraphPipeline);
  korvo::HardcodeAsset("shader", "graphpoints.vs", kGraphPointsVertex);
  korvo::HardcodeAsset("shader", "graphpoints.fs", kGraphPlotFragment);
  korvo::HardcodeAsset("shader", "graphlines.vs", kGraphLinesVertex);
  korvo::HardcodeAsset("shader", "graphlines.fs", kGraphPlotFragment);
  korvo::HardcodeAsset("shader", "graphcandles.vs", kGraphCandlesVertex);
  korvo::HardcodeAsset("shader", "graphcandles.fs", kGraphPlotFragment);
  korvo::HardcodeAsset("shader", "lines.vs", kLinesVertex);
  korvo::HardcodeAsset("shader", "lines.fs", kLinesFragment);
  korvo::HardcodeAsset("shader", "graphcopy2screen.vs", kCopyToScreenVertex);
  korvo::HardcodeAsset("shader", "graphcopy2screen.fs", kCopyToScreenFragment);
}

// Registration runs during static initialisation, before the entry.
[[maybe_unused]] const bool registered = (RegisterBuiltinAssets(), true);

}  // namespace

}  // namespace graph
