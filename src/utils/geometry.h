// utils: points, rectangles, transforms and positions.
#pragma once

#include "utils/clientData.h"

struct Point {
    int p_x;
    int p_y;
};

// A tile covers xbot <= x < xtop, ybot <= y < ytop.
struct Rect {
    Point r_ll;
    Point r_ur;
};
#define r_xbot r_ll.p_x
#define r_ybot r_ll.p_y
#define r_xtop r_ur.p_x
#define r_ytop r_ur.p_y

// x' = a*x + b*y + c, y' = d*x + e*y + f.
struct Transform {
    int t_a, t_b, t_c, t_d, t_e, t_f;
};

// (0, 0, 0, 0): where an empty bounding box starts.
extern const Rect GeoNullRect;

extern const Transform GeoIdentityTransform;     // 1 0 0  0  1 0
extern const Transform GeoUpsideDownTransform;   // y mirrored
extern const Transform GeoSidewaysTransform;     // x mirrored
extern const Transform Geo90Transform;           // quarter turn clockwise
extern const Transform Geo180Transform;          // half turn
extern const Transform Geo270Transform;          // quarter turn counter-clockwise

// Position codes: label text positions and compass directions, clockwise
// from north.
#define GEO_CENTER 0
#define GEO_NORTH 1
#define GEO_NORTHEAST 2
#define GEO_EAST 3
#define GEO_SOUTHEAST 4
#define GEO_SOUTH 5
#define GEO_SOUTHWEST 6
#define GEO_WEST 7
#define GEO_NORTHWEST 8

extern const int GeoOppositePos[9];

// Inputs are read before any output is written, so a result may be one of
// the inputs.
void GeoTransPoint(const Transform *t, const Point *p, Point *result);
void GeoTransRect(const Transform *t, const Rect *r, Rect *result);     // canonical result
void GeoTranslateTrans(const Transform *t, int dx, int dy, Transform *result);
void GeoTransTranslate(int dx, int dy, const Transform *t, Transform *result);
// The transform that applies first, then second.
void GeoTransTrans(const Transform *first, const Transform *second, Transform *result);
void GeoInvertTrans(const Transform *t, Transform *result);
int GeoTransPos(const Transform *t, int pos);

// A rectangle in 64 bits, for arithmetic on coordinates near an int's
// range (moving, arraying or placing near the coordinate limit), so that
// a result beyond the limit is seen rather than wrapped.
struct GeoWideRect {
    long long xbot, ybot, xtop, ytop;
};
GeoWideRect GeoWiden(const Rect *r);
// t applied in 64 bits; canonical.
GeoWideRect GeoTransWide(const Transform *t, const GeoWideRect &r);
// TRUE when r lies inside area, edges included.
bool GeoWideInside(const GeoWideRect &r, const Rect *area);

// A direction or position name (unique prefix, either case): its code, -1
// when ambiguous, -2 when unknown (or not Manhattan with manhattanOnly).
// verbose reports the problem and lists the legal names.
int GeoNameToPos(const char *name, bool manhattanOnly, bool verbose);
const char *GeoPosToName(int pos);

// Grow target to cover r; TRUE when target changed. GeoInclude ignores
// empty rectangles; GeoIncludeAll ignores only inverted ones.
bool GeoInclude(const Rect *r, Rect *target);
bool GeoIncludeAll(const Rect *r, Rect *target);
void GeoIncludePoint(const Point *p, Rect *target);

// Clip r to area in place; a disjoint r comes out inverted.
void GeoClip(Rect *r, const Rect *area);
void GeoClipPoint(Point *p, const Rect *area);
void GeoCanonicalRect(const Rect *r, Rect *result);

// Calls func(piece, cdata) for each piece of area outside clip (the top and
// bottom pieces full width, then right and left); TRUE unless some call
// returned FALSE.
bool GeoDisjoint(const Rect *area, const Rect *clip,
                 bool (*func)(Rect *piece, ClientData cdata), ClientData cdata);

int GeoPointExtent(const Point *p);
int GeoPointSide(const Rect *r, const Point *p);
int GeoRectSide(const Rect *r, const Rect *other);
int geoTrueFunc();
void GeoDecomposeTransform(const Transform *t, bool *upsideDown, int *angle);
void PrintTrans(const Transform *t);
void PrintRect(const Rect *r);
