// What tests and benchmarks of other places read of the X11 driver.
#pragma once

// The serial number the next X request will have (0 without a display).
unsigned long grx11ProbeNextRequest();
// Returns once the X server has done every request sent so far.
void grx11ProbeSync();
