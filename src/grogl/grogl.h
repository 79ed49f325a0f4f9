// grogl: the OpenGL display driver, the driver of the editor's OpenGL
// build. Every editor window is an X window with an OpenGL visual, all
// drawn through one rendering context; colours come straight from the
// colour map, styles whose write mask is not the opaque one are blended
// half-transparently, stipples are polygon stipples and text is drawn from
// display lists made of X fonts. The display, its windows, the event relay,
// cursors and text measuring are the X11 driver's own (graphics).
#pragma once

#include "graphics/graphics.h"

// The initialisation of the display types "OPEN_GL", "OGL" and "OPENGL"
// (the type word itself is not read).
bool GrOGLSetDisplay(char *type, char *outputTty, char *mouseTty);

// Makes "OPEN_GL", "OGL", "OPENGL" and "NULL" the build's display types.
void GrOGLUseDisplayTypes();
