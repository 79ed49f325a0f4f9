// The checker's start-up: its scratch cell and the default step size.

#include "database/database.h"
#include "drc/drc.h"
#include "drc/drcInt.h"

CellDef *drcYankDef = nullptr;
CellUse *drcYankUse = nullptr;
CellUse *drcRootUse = nullptr;

void DRCInit(void)
{
    static bool done = false;
    if (done)
        return;
    done = true;

    drcYankDef = DBCellFindDef("__DRCYANK__");
    if (drcYankDef == nullptr) {
        drcYankDef = DBCellCreateDef("__DRCYANK__", nullptr);
        if (drcYankDef == nullptr) {
            ReportBotch("DRCInit");
            return;
        }
        DBCellSetAvail(drcYankDef);
        drcYankDef->cd_flags |= CELL_INTERNAL;
    }
    drcYankUse = DBCellCreateUse(drcYankDef, nullptr);
    DBSetTrans(drcYankUse, &GeoIdentityTransform);
    drcYankUse->cu_expandMask = ~0;
    drcRootUse = DBCellCreateUse(drcYankDef, nullptr);
    DBSetTrans(drcRootUse, &GeoIdentityTransform);

    if (DRCStepSize == 0)
        DRCStepSize = DRCTechHalo > 0 ? 16 * DRCTechHalo : 64;
}
