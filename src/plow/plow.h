// plow: plowing, which stretches and compacts layout.
//
// FIRST, MINIMAL FORM: only the start-up call exists today.
#pragma once

// Builds plowing's rule tables and settings; once at start-up.
void PlowInit();
