// An X server of the test's own: Xvfb on a display number it picks itself
// (-displayfd), started on first use and stopped when the process ends.
#pragma once

#include <string>

// The display name (":N") of a server of that depth (24: true colour,
// 8: pseudo-colour), started if need be; "" when Xvfb cannot be started.
std::string grXvfbDisplay(int depth, int width = 1280, int height = 1024);
