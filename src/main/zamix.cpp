// The editor program, both builds of it (the display driver is each
// build's own, zamixBuild.h).  Start-up (main) reaches the modules built on
// it through the table below: the styles section and the sections of the
// engines, the modules' initialisation in their order, and the loading of
// the cells named on the command line.
#include "calma/calma.h"
#include "cif/cif.h"
#include "cmwind/cmwind.h"
#include "commands/commands.h"
#include "database/database.h"
#include "dbwind/dbwind.h"
#include "drc/drc.h"
#include "extract/extract.h"
#include "garouter/garouter.h"
#include "grouter/grouter.h"
#include "irouter/irouter.h"
#include "main/main.h"
#include "main/zamixBuild.h"
#include "mzrouter/mzrouter.h"
#include "netmenu/netmenu.h"
#include "plot/plot.h"
#include "plow/plow.h"
#include "resis/resis.h"
#include "router/router.h"
#include "select/select.h"
#include "sim/sim.h"
#include "tech/tech.h"
#include "windows/windows.h"
#include "wiring/wiring.h"

static void zamixStylesSection(ClientData)
{
    TechAddClient("styles", dbwStyleInit, dbwStyleLine, nullptr, DBTechSectionTypes, nullptr,
                  false);
}

// The sections of modules not built yet have no procedures: their lines are
// accepted and ignored.
static void zamixTechSections(ClientData)
{
    static int mzrouterSection = 0;
    int planes = DBTechSectionPlanes, types = DBTechSectionTypes;
    int contact = DBTechSectionContact, connect = DBTechSectionConnect;

    // The checker's rules on CIF layers name the output styles.
    CIFInit();
    TechAddClient("cifoutput", CIFTechInit, CIFTechLine, CIFTechFinal, 0, nullptr, false);
    TechAddClient("cifinput", CIFReadTechInit, CIFReadTechLine, CIFReadTechFinal, 0, nullptr,
                  false);
    TechAddClient("mzrouter", MZTechInit, MZTechLine, MZTechFinal, planes | types,
                  &mzrouterSection, false);
    // The design rules, plowing's reading of the same rules, and the maze
    // router's, which needs its styles read first.
    TechAddClient("drc", DRCTechInit, DRCTechLine, DRCTechFinal, planes | types, nullptr, false);
    TechAddClient("drc", PlowDRCInit, PlowDRCLine, PlowDRCFinal, 0, nullptr, false);
    TechAddClient("drc", nullptr, MZTechDRCLine, nullptr, mzrouterSection, nullptr, false);
    TechAddClient("extract", nullptr, ExtTechLine, ExtTechFinal, types | connect, nullptr, false);
    TechAddClient("wiring", WireTechInit, WireTechLine, WireTechFinal, types, nullptr, false);
    TechAddClient("router", RtrTechInit, RtrTechLine, RtrTechFinal, types, nullptr, false);
    TechAddClient("plowing", plowTechInit, PlowTechLine, PlowTechFinal, types | contact | connect,
                  nullptr, false);
    TechAddClient("plot", PlotTechInit, PlotTechLine, PlotTechFinal, types, nullptr, false);
}

static const char *zamixStyleType(ClientData)
{
    return DBWStyleType;
}

static void zamixInitModules(ClientData)
{
    WindInit();
    CmdInit();
    DBWinit();
    CMWinit();
    ExtModuleInit();
    ResInit();
    PlowInit();
    SelectInit();
    WireInit();
    DRCInit();
    SimRegisterTool();
    CalmaReadInit();
    CalmaWriteInit();
    NMinit();
    GlInit();
    GARegister();
    PlotInit();
    MZInit();
    IRInit();
}

static void zamixLoadCell(const char *name, ClientData)
{
    DBWLoadAllWindows(name);
}

static void zamixBoxToEditCell(ClientData)
{
    if (EditCellUse != nullptr) DBWSetBox(EditCellUse->cu_def, &EditCellUse->cu_def->cd_bbox);
}

int main(int argc, char **argv)
{
    static const MainModuleProcs modules = {zamixStylesSection, zamixTechSections,
                                            zamixStyleType,     zamixInitModules,
                                            zamixLoadCell,      zamixBoxToEditCell};
    MainSetModules(&modules, nullptr);
    zamixBuildInit();
    return MainRun(argc, argv);
}
