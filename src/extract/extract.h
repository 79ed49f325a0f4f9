// extract: the hierarchical circuit extractor.
//
// FIRST, MINIMAL FORM: only the start-up call exists today.
#pragma once

// The extractor's debugging flags, scratch cell and settings; once at
// start-up, after the technology.
void ExtModuleInit();
