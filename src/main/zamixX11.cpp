// The X11 build, zamix: the display types are graphics' own, "XWIND",
// "X11" and "NULL".
#include "main/zamixBuild.h"

void zamixBuildInit() {}
