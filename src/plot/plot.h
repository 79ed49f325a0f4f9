// plot: hardcopy of what lies under the box: Encapsulated PostScript, PNM
// pictures, Gremlin pictures, black-and-white and colour Versatec raster
// handed to a spool command, and raw pixel files.  The technology's "plot"
// section gives each kind its styles; the plot parameters set pages, fonts,
// resolutions and the spooler.
#pragma once

#include "database/database.h"

// Registers the plot command's procedures with the layout commands; once
// at start-up, after the layout command module.
void PlotInit();

// The "plot" section of the technology file: "style <kind>" lines choose a
// kind, whose own lines follow.  No line ever fails the load.
void PlotTechInit();
bool PlotTechLine(const char *sectionName, int argc, char *argv[]);
void PlotTechFinal();

// The plot parameters: one set by name (unique prefix), and all printed.
void PlotSetParam(const char *name, const char *value);
void PlotPrintParams();

// The plots.  Each covers the context's area (in the root of the context's
// use); layers holds the types to draw, L_LABEL for labels and L_CELL for
// the outlines of unexpanded subcells; a use is entered when it is
// expanded in xMask.
void PlotPS(const char *fileName, HierContext *scx, TileTypeBitMask *layers, int xMask);
void PlotGremlin(const char *fileName, HierContext *scx, TileTypeBitMask *layers, int xMask);
// width in inches, 0: the printer's whole width.
void PlotVersatec(HierContext *scx, TileTypeBitMask *layers, int xMask, double inches);
// scale in pixels per layout unit, at most 0.5 (0: 0.5).
void PlotPNM(const char *fileName, HierContext *scx, TileTypeBitMask *layers, int xMask,
             double scale);
// pixel width 0: the pixwidth parameter.
void PlotPixels(HierContext *scx, TileTypeBitMask *layers, int xMask, int width);

// Copies the PNM background parameters into entry 0 of its colour map.
void PlotPNMSetBackground();
