// What one editor build has that the other lacks: its display driver. Each
// build's own source (zamixX11.cpp, zamixgl.cpp) defines this, and the
// program's main file calls it before start-up.
#pragma once

void zamixBuildInit();
