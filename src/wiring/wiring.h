// wiring: the wiring tool.  Wires are painted leg by leg from the box
// towards the cursor in the current wire material and width; a contact
// from the technology's "wiring" section joins the end of the last leg to
// the next material.  The material, width and direction of the last leg
// are undoable parameters.  The wire command drives the same operations
// from the keyboard.
#pragma once

#include "database/database.h"

// Registers the wiring tool and its undo client; at start-up, after the
// selection.
void WireInit();

// Sets the wire material and width (type >= 0), or picks them from the
// paint under the cursor (type -1).
void WirePickType(TileType type, int width);

// Directions of WireAddLeg.
#define WIRE_CHOOSE 0
#define WIRE_HORIZONTAL 1
#define WIRE_VERTICAL 2

// Paints a leg from the box (startBox NULL) or the given area, in root
// coordinates of the edit cell's root, towards the cursor point (endPoint
// NULL) or the given point; the box moves to the leg's far end.
void WireAddLeg(Rect *startBox, Point *endPoint, int direction);

// Places a contact at the end of the last leg and switches to the new
// material: the given type and width, or (type -1) those under the cursor.
void WireAddContact(TileType type, int width);

// Records the parameters' change since the last recording for undo.
void WireRememberForUndo();

// The "wiring" technology section: its contact rules.
void WireTechInit();
bool WireTechLine(const char *sectionName, int argc, char *argv[]);
void WireTechFinal();

// The current parameters, for listings and tests.
extern TileType WireType;       // TT_SPACE: no material picked yet
extern int WireWidth;
extern int WireLastDir;         // GEO_NORTH ..., -1 after a pick, 0 at start

// Back to the state at start, for the tests: no material, no contact
// rules, no undo client.
void WireReset();
