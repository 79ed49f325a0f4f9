// The set-up shared by the layout benchmarks (see layout_bench.h).

#include "layout_bench.h"

#include <cstdlib>
#include <initializer_list>

#include "database/database.h"
#include "dbwind/dbwind.h"
#include "graphics/graphics.h"
#include "main/main.h"
#include "tech/tech.h"
#include "textio/textio.h"
#include "undo/undo.h"

// Brings the technology, styles, undo, window manager and layout client up once per process;
// section clients are registered before the technology is loaded, and the window found at the end
// is kept so that later calls return at once.
static void layoutBenchStyles()
{
    TechAddClient("styles", dbwStyleInit, dbwStyleLine, nullptr, DBTechSectionTypes, nullptr,
                  false);
}

WindowRec *LayoutBenchSetup()
{
    static WindowRec *window = nullptr;
    if (window != nullptr) return window;
    TxPrintOff();
    StrDup(&MainSystemPath, ZAMIX_SOURCE_DIR "/sys");
    TechSetSystemPath(&MainSystemPath);
    char type[] = "NULL", port[] = "/dev/null";
    GrSetDisplay(type, port, port);
    TechInit();
    DBTechAddClients(layoutBenchStyles);
    // These sections get clients with null handlers, so their names are registered but no code
    // here acts on their lines.
    for (const char *s : {"cifoutput", "cifinput", "mzrouter", "drc", "extract", "wiring",
                          "router", "plowing", "plot"})
        TechAddClient(s, nullptr, nullptr, nullptr, 0, nullptr, false);
    if (!TechLoad("scmos")) exit(1);
    GrLoadStyles(DBWStyleType, ".", MainSystemPath);
    UndoInit();
    WindInit();
    DBWinit();
    // The callback passes the window out through the client data and returns 1 to stop at the
    // first one; if none is found, the pointer stays null and the next call repeats the set-up.
    WindSearch(DBWclientID, nullptr, nullptr,
               [](WindowRec *w, ClientData cd) {
                   *(WindowRec **) cd = w;
                   return 1;
               },
               (ClientData) &window);
    return window;
}
