// The plowing boundary's highlight in a layout window on the recording
// display.

#include "dbwind/test/dbwTestSupport.h"
#include "plow/plow.h"

namespace {

TEST(PlowBoundaryHighlight, IsDottedAndASecondBoundaryErasesTheFirst)
{
    WindowRec *w = dwReset();
    CellDef *root = dwCell("root");
    dwShow(w, root, dwRect(-10, -10, 90, 90));

    Rect a = dwRect(0, 0, 20, 20);
    PlowSetBound(root, &a, root, &a);
    dwUpdate();
    std::vector<DwDraw> dotted = dwDrawsOf("fill", GR_STYLE_DOTTED);
    // ASSERT rather than EXPECT, so that dotted[0] is not read from an empty list.
    ASSERT_EQ(dotted.size(), 1u);
    EXPECT_EQ(dotted[0].r, dwScreen(w, a));

    // Lies clear of the first boundary, so drawing here does not by itself touch the first one's
    // place.
    Rect b = dwRect(40, 40, 60, 60);
    PlowSetBound(root, &b, root, &b);
    dwUpdate();
    dotted = dwDrawsOf("fill", GR_STYLE_DOTTED);
    ASSERT_EQ(dotted.size(), 1u);
    EXPECT_EQ(dotted[0].r, dwScreen(w, b));
    // The first one's place was erased.
    Rect sa = dwScreen(w, a);
    bool erased = false;
    // An erased area may be larger than the boundary, so the test is for containment and not
    // equality. One rectangle must cover the whole old place; several that cover it together would
    // not count.
    for (const DwDraw &d : dwDrawsOf("fill", GR_STYLE_ERASE_HIGHLIGHTS))
        erased |= d.r.r_xbot <= sa.r_xbot && d.r.r_xtop >= sa.r_xtop && d.r.r_ybot <= sa.r_ybot
                  && d.r.r_ytop >= sa.r_ytop;
    EXPECT_TRUE(erased);

    PlowClearBound();
    dwUpdate();
    EXPECT_TRUE(dwDrawsOf("fill", GR_STYLE_DOTTED).empty());
    // Clearing again does nothing.
    PlowClearBound();
}

}  // namespace
