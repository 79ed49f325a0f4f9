// The checker's start-up: its scratch cell and planes and the default step
// size.

#include "database/database.h"
#include "dbwind/dbwind.h"
#include "drc/drc.h"
#include "drc/drcInt.h"

CellDef *drcYankDef = nullptr;
CellUse *drcYankUse = nullptr;
CellUse *drcRootUse = nullptr;

void drcRegisterClients();   // drcClients.cpp

void DRCInit(void)
{
    static bool done = false;
    if (done)
        return;
    done = true;
    drcRegisterClients();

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
    // Its definition is pointed at whichever cell is checked, so it is kept
    // out of every cell's list of instances.
    drcRootUse = (CellUse *)callocZamix(sizeof *drcRootUse);
    drcRootUse->cu_transform = GeoIdentityTransform;
    drcRootUse->cu_expandMask = ~0;
    drcRootUse->cu_def = drcYankDef;
    drcRootUse->cu_client = CLIENTDEFAULT;

    // Whether any display style shows check tiles.
    drcShowCheckTiles = false;
    for (int i = 0; i < DBW_NUM_LAYER_STYLES; i++)
        if (DBWStyleToTypes[i].tt_words[0] & ((1u << TT_CHECKPAINT) | (1u << TT_CHECKSUBCELL)))
            drcShowCheckTiles = true;

    if (DRCStepSize == 0)
        DRCStepSize = DRCTechHalo > 0 ? 16 * DRCTechHalo : 64;
    drcBackgroundInit();
}
