// graphics: the screen window record.  The window manager (windows) makes
// and keeps these records; they are here, with the display drivers, because
// every driver draws into them and reads their areas.
#pragma once

#include "utils/utils.h"

struct Plane;          // tiles: a corner-stitched plane
struct WindClientRec;  // windows: the client a window belongs to

// A rectangle with a link to the next: the form of a window's list of
// areas covered by windows above it.
struct LinkedRect {
    Rect r_r;
    LinkedRect *r_next;
};

// Bits of w_flags.
#define WIND_FULLSCREEN 1   // made full-screen by the grow command
#define WIND_SCROLLABLE 2   // may be scrolled, zoomed and centred
#define WIND_SCROLLBARS 4   // has scroll bars
#define WIND_ICONIC 8       // shown as an icon
#define WIND_ICONCHANGED 16 // icon must be redrawn
#define WIND_CAPTION 32     // has a caption bar

// One screen window. Areas are screen pixels (inclusive) unless said.
struct WindowRec {
    WindowRec *w_next;            // next window below in the stacking order
    WindowRec *w_prev;            // next window above
    ClientData w_clientData;      // made and owned by the client
    WindClientRec *w_client;
    char *w_caption;              // title-bar text, or NULL
    ClientData w_surface;         // what the window shows (layout: root use)
    Rect w_allArea;               // drawable area, frame included
    Rect w_frameArea;             // outer rectangle on the screen
    Rect w_screenArea;            // inside drawing area
    Rect w_surfaceArea;           // part of the surface shown (surface units)
    Point w_origin;               // screen position of surface lower-left, x4096
    int w_scale;                  // screen pixels per surface unit x4096
    LinkedRect *w_obscuredBy;     // parts covered by windows above
    int w_flags;                  // WIND_* bits
    Rect w_savedFrame;            // frame before full-screen
    int w_savedDepth;             // windows above it before full-screen
    Rect *w_bbox;                 // surface extent kept by the client, or NULL
    int w_id;                     // 0..31
    ClientData w_driverData;      // the display driver's handle
    char *w_iconName;             // name under the icon, or NULL
    Plane *w_updatePlane;         // own damage plane, or NULL for the shared one
};
