// The one way the render library and the viewer reach OpenGL: libepoxy
// resolves every entry point on first use through the system GL library,
// so there is no loader table to keep.
#pragma once

#include <epoxy/gl.h>
