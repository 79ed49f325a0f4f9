// wiring: what the files of the wiring module share.
#pragma once

#include "wiring/wiring.h"

struct CellUse;

// One contact of the "wiring" section: the contact type, its size, and the
// two layers it joins with the surround each needs around the cut.
struct WireContact {
    TileType con_type;
    int con_size;
    TileType con_layer1;
    int con_surround1;
    TileType con_layer2;
    int con_surround2;
};

#define WIRE_MAX_CONTACTS 10

extern WireContact wireContacts[WIRE_MAX_CONTACTS];
extern int wireNumContacts;

// The root use of the first layout window whose root is def, or NULL.
CellUse *WindFindRootUse(CellDef *def);

void wireUndoInit();
