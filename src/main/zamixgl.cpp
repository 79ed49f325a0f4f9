// The OpenGL build, zamixgl: the display types "OPEN_GL", "OGL", "OPENGL"
// and "NULL"; with DISPLAY set the first of them is the one guessed.
#include "grogl/grogl.h"
#include "main/zamixBuild.h"

void zamixBuildInit()
{
    GrOGLUseDisplayTypes();
}
