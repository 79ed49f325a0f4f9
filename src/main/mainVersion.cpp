// The version and build date, kept in one place for the banner and the
// version command.
#include "main/main.h"

#ifndef ZAMIX_VERSION
#define ZAMIX_VERSION "unknown"
#endif

const char MainVersion[] = ZAMIX_VERSION;
const char MainCompileDate[] = __DATE__ " " __TIME__;
