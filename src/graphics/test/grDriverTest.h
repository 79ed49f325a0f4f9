// What the tests of the X display drivers share: the output of a piece of
// code, a record of what a driver hands the window package, and editor
// windows of the separate-window form.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "graphics/graphics.h"

std::string grtErrorsOf(const std::function<void()> &f);
std::string grtOutputOf(const std::function<void()> &f);

// The window package's procedures as calls recorded in grtWindowCalls,
// "changed 2 0 290 10 300", "reframe 2 ...", "update", ...; a reframe also
// moves the window's frame and areas.
extern std::vector<std::string> grtWindowCalls;
extern const GrWindowProcs grtRecordingProcs;

// An editor window in the separate-window form: all area from (0, 0).
struct GrtWindow {
    WindowRec w{};
    GrtWindow(int id, Rect frame, const char *caption = nullptr);
};
