// What the interactive router's files share.
#pragma once

#include "database/database.h"
#include "mzrouter/mzrouter.h"

struct WindowRec;
struct TxCommand;

extern MazeParameters *irParms;
extern RouteLayer *irRouteLayers;
extern RouteContact *irRouteContacts;
extern RouteType *irRouteTypes;
extern int irRouteWid;              // window routes are made in; -1 the command's
extern WindowRec *irCurrentWindow;  // of the most recent "iroute"
extern int irDebugId;
extern int irDebEndPts;             // "endpts"
extern int irDebNoClean;            // "noclean"

RouteType *irFindRouteType(TileType type);
RouteLayer *irFindRouteLayer(TileType type);
RouteContact *irFindRouteContact(TileType type);
const char *irRepeatChar(int n, char c);

// Start and destination kinds of a route.
#define ST_CURSOR 1
#define ST_LABEL 2
#define ST_POINT 3
#define DT_BOX 1
#define DT_LABEL 2
#define DT_RECT 3
#define DT_SELECTION 4

void irRouteCmd(WindowRec *w, TxCommand *cmd);
void irRoute(WindowRec *cmdWindow, int startType, Point *argStartPt, char *argStartLabel,
             List *startLayers, int destType, Rect *argDestRect, char *argDestLabel,
             List *destLayers);
