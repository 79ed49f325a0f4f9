// A display driver for tests: every drawing entry point records its call
// as a line of text, so a test can compare what reached the "display".
#pragma once

#include <string>
#include <vector>

#include "graphics/grInt.h"

extern std::vector<std::string> grCalls;

// Resets the graphics module (GrReset), then fills the driver table with the
// recorder (text extent: 8 pixels a character, 10 high with a descent of 2,
// shrinking by 2 a character per size step below 3) and a 512 x 484 screen;
// forgets earlier calls.
void grUseRecorder();

// Only the calls that begin with one of the given words.
std::vector<std::string> grCallsOf(std::initializer_list<const char *> words);

// A plain window with the given inside and all areas.
struct GrTestWindow {
    WindowRec w{};
    explicit GrTestWindow(Rect screen, Rect all, const char *caption = "test window");
};
