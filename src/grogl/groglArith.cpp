// What the OpenGL driver computes without a display: style colours and
// their blending, line stipples, polygon stipples, font slots, whether a
// grid is drawn, the cursor colour.
#include "grogl/groglInt.h"

GroglColor groglStyleColor(int mask, int red, int green, int blue)
{
    // Every bit but the highlights' is the opaque mask too.
    if (mask == -65)
        mask = GROGL_OPAQUE;
    GroglColor c;
    c.red = (float)red / 255.0f;
    c.green = (float)green / 255.0f;
    c.blue = (float)blue / 255.0f;
    c.alpha = 0.5f;
    c.blend = mask != GROGL_OPAQUE;
    if (c.blend) {
        c.red = 2.0f * c.red - 0.8f;
        c.green = 2.0f * c.green - 0.8f;
        c.blue = 2.0f * c.blue - 0.8f;
    }
    return c;
}

int groglLinePattern(int outline)
{
    int p = outline & 0377;
    return p == 0 || p == 0377 ? 0 : p * 257;
}

void groglStipplePattern(const int rows[8], unsigned char pattern[128])
{
    for (int r = 0; r < 32; r++)
        for (int b = 0; b < 4; b++) pattern[4 * r + b] = (unsigned char)(rows[r % 8] & 0377);
}

int groglFontSlot(int size)
{
    if (size == GR_TEXT_DEFAULT)
        return GR_TEXT_SMALL;
    return size >= GR_TEXT_SMALL && size <= GR_TEXT_XLARGE ? size : -1;
}

bool groglGridWanted(const Rect *cell, const Rect *screen)
{
    long long sx = (long long)cell->r_xtop - cell->r_xbot;
    long long sy = (long long)cell->r_ytop - cell->r_ybot;
    if (sx <= 0 || sy <= 0)
        return false;
    if ((long long)(screen->r_xtop - screen->r_xbot) * 4096 / sx >= 160)
        return false;
    if ((long long)(screen->r_ytop - screen->r_ybot) * 4096 / sy >= 160)
        return false;
    return (sx >> 12) >= 4 && (sy >> 12) >= 4;
}

bool groglCursorIsWhite(int red, int green, int blue)
{
    return red + green + blue < 385;
}
