// Connectivity: the "connect" section and the tables of which types touch
// electrically and on which other planes connected material may lie.

#include "database/database.h"
#include "database/dbTechInt.h"
#include "tech/tech.h"
#include "textio/textio.h"

TileTypeBitMask DBConnectTbl[TT_MAXTYPES];
TileTypeBitMask DBNotConnectTbl[TT_MAXTYPES];
PlaneMask DBConnPlanes[TT_MAXTYPES];
PlaneMask DBAllConnPlanes[TT_MAXTYPES];

void dbTechConnectInit(void)
{
    for (TileType t = 0; t < TT_MAXTYPES; t++) {
        TTMaskSetOnlyType(&DBConnectTbl[t], t);
        DBConnPlanes[t] = 0;
        DBAllConnPlanes[t] = 0;
    }
}

bool dbTechConnectLine(const char *, int argc, char *argv[])
{
    if (argc != 2) {
        TechError("Line must contain exactly 2 lists of types\n");
        return false;
    }
    TileTypeBitMask a, b;
    DBParseTypeList(argv[0], &a);
    DBParseTypeList(argv[1], &b);
    for (TileType i = 0; i < DBNumTypes; i++) {
        if (!TTMaskHasType(&a, i))
            continue;
        for (TileType j = 0; j < DBNumTypes; j++) {
            if (!TTMaskHasType(&b, j))
                continue;
            TTMaskSetType(&DBConnectTbl[i], j);
            TTMaskSetType(&DBConnectTbl[j], i);
        }
    }
    return true;
}

void dbTechConnectFinal(void)
{
    for (TileType t = 0; t < DBNumTypes; t++)
        DBConnPlanes[t] = 0;
    // The connections of the lines, so that what one contact gains below
    // is not passed on to another.
    static TileTypeBitMask lines[TT_MAXTYPES];
    for (TileType t = 0; t < TT_MAXTYPES; t++)
        lines[t] = DBConnectTbl[t];

    for (int i = 0; i < dbNumContacts; i++) {
        ContactTypeRec *c = dbContactList[i];
        TileType ct = c->cr_type;
        int cplane = DBTypePlaneTbl[ct];
        const TileTypeBitMask *layers = &DBLayerTypeMaskTbl[ct];
        TTMaskSetMask(&DBConnectTbl[ct], layers);
        for (TileType r = TT_TECHDEPBASE; r < DBNumTypes; r++) {
            if (!TTMaskHasType(layers, r))
                continue;
            int rplane = DBTypePlaneTbl[r];
            for (TileType u = 0; u < DBNumTypes; u++) {
                if (!TTMaskHasType(&lines[r], u))
                    continue;
                int uplane = DBTypePlaneTbl[u];
                if (uplane == cplane || uplane == rplane)
                    TTMaskSetType(&DBConnectTbl[ct], u);
            }
        }
        // The contacts each residue connects to on the residue's own plane:
        // two contacts of different types that abut, carrying the same layer
        // on a plane they share (a poly contact beside a via, both metal1),
        // connect there as that layer does.
        const TileType residues[3] = {c->cr_below, c->cr_home, c->cr_above};
        for (TileType res : residues) {
            if (res < TT_TECHDEPBASE || res >= DBNumTypes)
                continue;
            int rplane = DBTypePlaneTbl[res];
            for (TileType u = TT_TECHDEPBASE; u < DBNumTypes; u++)
                if (dbContactInfo[u].cr_isContact && TTMaskHasType(&lines[res], u)
                    && DBTypePlaneTbl[u] == rplane)
                    TTMaskSetType(&DBConnectTbl[ct], u);
        }
        DBConnPlanes[ct] = c->cr_resPlanes & ~PlaneNumToMaskBit(cplane);
    }

    for (TileType j = TT_TECHDEPBASE; j < DBNumTypes; j++)
        for (TileType k = TT_TECHDEPBASE; k < DBNumTypes; k++)
            if (TTMaskHasType(&DBConnectTbl[j], k))
                TTMaskSetType(&DBConnectTbl[k], j);

    for (TileType t = 0; t < TT_MAXTYPES; t++)
        TTMaskCom2(&DBNotConnectTbl[t], &DBConnectTbl[t]);

    for (TileType t = TT_TECHDEPBASE; t < DBNumTypes; t++) {
        PlaneMask own = PlaneNumToMaskBit(DBTypePlaneTbl[t]);
        DBAllConnPlanes[t] = DBTypeMaskPlanes(&DBConnectTbl[t]) & ~own & ~DBConnPlanes[t];
    }
}

void dbTechPrintConnect(void)
{
    for (int i = 0; i < dbNumContacts; i++) {
        TileType t = dbContactList[i]->cr_type;
        dbTechPrintImageOf(i);
        TxPrintf(" connects:");
        for (TileType u = TT_TECHDEPBASE; u < DBNumTypes; u++)
            if (TTMaskHasType(&DBConnectTbl[t], u))
                TxPrintf(" %s", DBTypeShortName(u));
        TxPrintf(" planes:");
        for (int p = PL_TECHDEPBASE; p < MAXPLANES; p++)
            if (PlaneMaskHasPlane(DBConnPlanes[t], p))
                TxPrintf(" %s", DBPlaneShortName(p));
        TxPrintf("\n");
    }
}
