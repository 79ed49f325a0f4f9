// commands: the names of the plot parameters that "plot parameters" sets;
// the plot module, which holds their values, takes them over.

#include "commands/commands.h"

const char *const plotParamNames[] = {
    "showcellnames", "ps_cellidfont", "ps_namefont", "ps_labelfont", "ps_cellidsize",
    "ps_namesize",   "ps_labelsize",  "ps_width",    "ps_height",    "ps_margin",
    "cellidfont",    "cellnamefont",  "labelfont",   "directory",    "dotsperinch",
    "printer",       "spoolcommand",  "swathheight", "width",        "color",
    "pixwidth",      "pixheight",     "pnmmaxmem",   "pnmbgr",       "pnmbgg",
    "pnmbgb",        nullptr,
};
