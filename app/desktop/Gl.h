#pragma once
// OpenGL 3.3 core entry points straight from libGL (Mesa and the desktop drivers export them), so there
// is no loader to keep. Only the front-end includes this; the engine never sees GL.

#ifndef GL_GLEXT_PROTOTYPES
#define GL_GLEXT_PROTOTYPES 1
#endif
#include <GL/gl.h>
#include <GL/glext.h>
