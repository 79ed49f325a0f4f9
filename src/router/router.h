// router: the channel, global and gate-array routers.  For now it holds
// their technology section: the two routing layers, the contact between
// them and the grid, and what each obstacle type blocks of that grid.
#pragma once

#include "tiles/tiles.h"

// ---- the routers' technology parameters ----
//
// Set once per technology load by the "router" section and only read
// afterwards.  Before the first load the three widths are 2 and the rest 0.
extern TileType RtrLayer1Type;          // first routing layer (metal)
extern TileType RtrLayer2Type;          // second routing layer (poly)
extern TileType RtrContactType;         // joins the two
extern int RtrLayer1Width;
extern int RtrLayer2Width;
extern int RtrContactWidth;
extern int RtrLayer1Surround;           // of the contact, >= 0
extern int RtrLayer2Surround;
extern int RtrGridSpacing;              // > 0
extern TileTypeBitMask RtrLayer1Obstacles;
extern TileTypeBitMask RtrLayer2Obstacles;
extern int RtrLayer1Seps[TT_MAXTYPES];  // separation each wire keeps from a type
extern int RtrLayer2Seps[TT_MAXTYPES];

// Derived when the section ends.  A routed wire or contact at grid line g
// covers g + RtrContactOffset .. g + RtrContactOffset + RtrContactWidth; an
// obstacle tile of type t spanning [lo, hi] on an axis blocks exactly the
// grid lines g with lo - RtrSepUp[t] < g < hi + RtrSepDown[t].
extern int RtrContactOffset;
extern int RtrSepUp[TT_MAXTYPES];
extern int RtrSepDown[TT_MAXTYPES];
extern int RtrMaxSepUp;
extern int RtrMaxSepDown;

// The section's start, line and end procedures.  A wrong line is reported
// and still accepted: the section never fails a technology load.
void RtrTechInit();
bool RtrTechLine(const char *sectionName, int argc, char *argv[]);
void RtrTechFinal();
