/*
 * Brings up as much of the layout editor as an open window needs, and builds one big arrayed cell
 * to show in it. BenchLayoutStart has to run first: the technology it loads supplies the layers
 * BenchArray looks up by name, and the window it returns is what BenchShow draws into. A display
 * that cannot be set gives a null return, while a technology, style or colour map that fails to
 * load ends the process.
 */
#include "benchLayout.h"

#include <cstdio>
#include <cstdlib>
#include <initializer_list>

#include "dbwind/dbwind.h"
#include "graphics/graphics.h"
#include "main/main.h"
#include "tech/tech.h"
#include "textio/textio.h"
#include "undo/undo.h"

namespace {

void addStyles()
{
    TechAddClient("styles", dbwStyleInit, dbwStyleLine, nullptr, DBTechSectionTypes, nullptr,
                  false);
}

CellDef *newCell(const char *name)
{
    CellDef *def = DBCellCreateDef(name, nullptr);
    DBCellSetAvail(def);
    return def;
}

}  // namespace

WindowRec *BenchLayoutStart(const char *displayType)
{
    TxPrintOff();
    StrDup(&MainSystemPath, ZAMIX_SOURCE_DIR "/sys");
    TechSetSystemPath(&MainSystemPath);
    char type[32], port[] = "/dev/null";
    snprintf(type, sizeof type, "%s", displayType);
    if (!GrSetDisplay(type, port, port))
        return nullptr;
    TechInit();
    DBTechAddClients(addStyles);
    // These section names are registered without handlers, and before TechLoad, which meets them
    // when it reads the technology.
    for (const char *s : {"cifoutput", "cifinput", "mzrouter", "drc", "extract", "wiring", "router",
                          "plowing", "plot"})
        TechAddClient(s, nullptr, nullptr, nullptr, 0, nullptr, false);
    if (!TechLoad("scmos"))
        exit(1);
    if (GrLoadStyles(DBWStyleType, ".", MainSystemPath) != 0)
        exit(1);
    if (!GrReadCMap(DBWStyleType, nullptr, "std", ".", MainSystemPath))
        exit(1);
    UndoInit();
    WindInit();
    DBWinit();
    WindowRec *first = nullptr;
    WindSearch(
        DBWclientID, nullptr, nullptr,
        [](WindowRec *w, ClientData cd) {
            *(WindowRec **)cd = w;
            // A nonzero return ends the search, so the first window found is kept; with none,
            // first stays null.
            return 1;
        },
        &first);
    UndoDisable();
    return first;
}

CellDef *BenchArray(CellDef **leaf)
{
    static CellDef *leafCell = nullptr;
    static CellDef *top = [] {
        const char *const layers[4] = {"poly", "metal1", "metal2", "metal3"};
        leafCell = newCell("leaf10");
        for (int i = 0; i < 10; i++) {
            // Bars one unit wide at a pitch of two never touch: i = 4 gives (8, 1) to (9, 16) on
            // poly. Together they span 19 by 16, less than the separations 22 and 20.
            Rect r = {{2 * i, i % 3}, {2 * i + 1, 12 + i % 5}};
            DBPaintRect(leafCell, &r, DBTypeFind(layers[i % 4]));
        }
        Rect lab = {{1, 1}, {1, 1}};
        DBPutLabel(leafCell, &lab, GEO_NORTH, "in", DBTypeFind("poly"));
        DBRecomputeCellBbox(leafCell);
        CellDef *t = newCell("array1000");
        CellUse *use = DBCellCreateUse(leafCell, "arr");
        DBMakeArray(use, &GeoIdentityTransform, 0, 0, 999, 999, 22, 20);
        DBLinkUseId(use, t);
        DBPlaceCell(use, t);
        use->cu_expandMask = ~0;
        DBRecomputeCellBbox(t);
        return t;
    }();
    if (leaf != nullptr)
        *leaf = leafCell;
    return top;
}

void BenchShow(WindowRec *w, CellDef *def, bool corner)
{
    DBWLoadCellInWindow(w, def->cd_name);
    Rect view = def->cd_bbox;
    if (corner) {
        // Integer division on a copy of the box: a width of 21997 becomes 2199.
        view.r_xtop = view.r_xbot + (view.r_xtop - view.r_xbot) / 10;
        view.r_ytop = view.r_ybot + (view.r_ytop - view.r_ybot) / 10;
    }
    WindMove(w, &view);
    WindUpdate();
}
