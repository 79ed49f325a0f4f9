// What the plowing tests share: the test technology, small cells painted
// through the database, a recorder in place of the debugging displays, and
// the rule tables read from drc lines given by the test.
#pragma once

#include <gtest/gtest.h>

#include <deque>
#include <string>
#include <vector>

#include "database/database.h"
#include "plow/plowInt.h"

namespace plowtest {

inline Rect R(int xbot, int ybot, int xtop, int ytop)
{
    return Rect{{xbot, ybot}, {xtop, ytop}};
}

std::string Str(const Rect &r);

// Reads the test technology once per process; the plowing listing made
// right after reading it is kept for the test of the technology's path.
void LoadTechnology();
extern std::string TechShowAtLoad;

TileType Type(const char *name);
TileTypeBitMask Mask(std::initializer_list<const char *> names);

// PlowTechShow's text.
std::string TechShowText();

// Plowing's reading of these drc lines (one rule a line, split into words
// as the technology reader does), in place of the rules read before.
void ReadDRC(const std::vector<std::string> &lines);
// The drc lines of the test technology, read again: the tables as loaded.
void ReadFixtureDRC();
// One line of the plowing section, after the section's start.
void PlowingLine(const std::string &line);

// What the debugging displays were asked to show.
struct Feedback {
    Rect area;
    std::string text;
    CellDef *def;
    int scale;
    int style;
};

// Installs itself as the display of plowing's debugging aids for the
// life of the object: feedback areas are recorded, prompts answered from
// the queue (the end of input once it is empty).
class DisplayRecorder {
public:
    DisplayRecorder();
    ~DisplayRecorder();
    std::vector<Feedback> feedback;
    std::deque<std::string> answers;
    std::vector<std::string> prompts;
    int updates = 0;
    int clears = 0;
};

// The paint of a cell, type by type in type order, each type's tiles
// sorted: "poly (3,0 13,4) (20,0 22,4)\n..."; then its uses as
// "use <id> (<bbox>)".  Space, the checker's layers and contact images
// are left out.
std::string Geometry(CellDef *def);

// The same for the rectangles given, for expectations.
std::string Layers(std::initializer_list<std::pair<const char *, std::vector<Rect>>> layers);

// An edge of the first paint plane from x to newx over [ybot, ytop).
PlowEdge Edge(int x, int newx, int ybot, int ytop, const char *ltype, const char *rtype);

// The first use of a cell, or none.
CellUse *FirstUse(CellDef *def);

class PlowFixture : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    // A new cell of this test's own.
    CellDef *NewDef(const char *name);
    void Paint(CellDef *def, const Rect &area, const char *type);
    // A use of child in parent with that id, translated by (dx, dy).
    CellUse *Place(CellDef *child, CellDef *parent, const char *id, int dx, int dy);

    static constexpr int ACTIVE = PL_TECHDEPBASE;
    CellDef *savedYank = nullptr;
};

}  // namespace plowtest
