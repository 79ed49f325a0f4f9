// Conversions between colour spaces, every value from 0.0 to 1.0.
#include <algorithm>

#include "cmwind/cmwInt.h"

// The hue of a colour whose largest component is v and whose spread d is
// not 0, from 0.0 up to 1.0.
static double cmwHue(double r, double g, double b, double v, double d)
{
    // Each is the distance below the largest component as a share of the spread: 0 for the
    // largest, 1 for the smallest.
    double rc = (v - r) / d, gc = (v - g) / d, bc = (v - b) / d;
    double h;
    if (r == v)
        h = bc - gc;
    else if (g == v)
        h = 2 + rc - bc;
    else
        h = 4 + gc - rc;
    // h counts sixths of the circle, with red at 0, green at 2 and blue at 4. (1, 0.5, 0) gives 1
    // - 0.5 = 0.5, so about 0.083; (1, 0, 0.5) gives -0.5, which wraps to about 0.917.
    h /= 6;
    if (h < 0)
        h += 1;
    return h;
}

int cmwRGBtoHSV(double r, double g, double b, double *h, double *s, double *v)
{
    double max = std::max({r, g, b}), min = std::min({r, g, b});
    double d = max - min;
    *v = max;
    // Black and greys have no hue, and the divisions below would be by 0. *v is valid even then.
    if (max == 0 || d == 0) {
        *h = *s = 0;
        return 0;
    }
    *s = d / max;
    *h = cmwHue(r, g, b, max, d);
    return 1;
}

void cmwHSVtoRGB(double h, double s, double v, double *r, double *g, double *b)
{
    // A hue of 1 gives i = 6 and f = 0, which i % 6 turns back into red. When i is negative the
    // outputs keep their old values.
    int i = (int) (6 * h);
    if (i < 0)
        return;
    double f = 6 * h - i;
    // p is the smallest component; across a sector q falls from v to p while t rises from p to v.
    double p = v * (1 - s), q = v * (1 - s * f), t = v * (1 - s * (1 - f));
    switch (i % 6) {
    case 0: *r = v; *g = t; *b = p; break;
    case 1: *r = q; *g = v; *b = p; break;
    case 2: *r = p; *g = v; *b = t; break;
    case 3: *r = p; *g = q; *b = v; break;
    case 4: *r = t; *g = p; *b = v; break;
    default: *r = v; *g = p; *b = q; break;
    }
}

int cmwRGBtoHLS(double r, double g, double b, double *h, double *s, double *l)
{
    double max = std::max({r, g, b}), min = std::min({r, g, b});
    double d = max - min;
    *l = (max + min) / 2;
    // This also catches black and white, for which one of the divisors below would be 0.
    if (d == 0) {
        *h = *s = 0;
        return 0;
    }
    *s = *l < 0.5 ? d / (max + min) : d / (2 - max - min);
    *h = cmwHue(r, g, b, max, d);
    return 1;
}

void cmwHLStoRGB(double h, double s, double l, double *r, double *g, double *b)
{
    if (s == 0 || l == 0 || l == 1) {
        *r = *g = *b = l;
        return;
    }
    // m2 is the largest component and m1 the smallest, with l halfway between: l = 0.25 and s =
    // 0.5 give 0.375 and 0.125.
    double m2 = l <= 0.5 ? l * (1 + s) : l + s - l * s;
    double m1 = 2 * l - m2;
    int i = (int) (6 * h);
    double f = 6 * h - i;
    double up = m1 + (m2 - m1) * f, down = m2 - (m2 - m1) * f;
    // Adding 6 before the second remainder keeps a negative i within 0 to 5.
    switch (((i % 6) + 6) % 6) {
    case 0: *r = m2; *g = up; *b = m1; break;
    case 1: *r = down; *g = m2; *b = m1; break;
    case 2: *r = m1; *g = m2; *b = up; break;
    case 3: *r = m1; *g = down; *b = m2; break;
    case 4: *r = up; *g = m1; *b = m2; break;
    default: *r = m2; *g = m1; *b = down; break;
    }
}

void cmwWhiteTransform(double a, double b, double c, double *x, double *y, double *z)
{
    *x = 2.4513 * a - 1.2249 * b - 0.3237 * c;
    *y = -1.4746 * a + 2.5052 * b + 0.0596 * c;
    *z = 0.0212 * a - 0.255 * b + 1.1487 * c;
}

void cmwGamutLine(double *p, double *q, double pr, double qr)
{
    if (*p == pr)
        return;
    // k is the slope of the line from (pr, qr) to (*p, *q), which is followed to where both add up
    // to 1. From (0.3, 0.3) through (0.5, 0.7), k is 2 and the result is about (0.433, 0.567).
    // With k = -1 the lines are parallel and nothing changes.
    double k = (*q - qr) / (*p - pr);
    if (k == -1)
        return;
    *p = (1 - (qr - k * pr)) / (k + 1);
    *q = 1 - *p;
}

void cmwClipToGamut(double *r, double *g, double *b)
{
    double max = std::max({*r, *g, *b});
    // Dividing all three by the largest keeps their ratios.
    if (max > 1) {
        *r /= max;
        *g /= max;
        *b /= max;
    }
    if (std::min({*r, *g, *b}) >= 0)
        return;
    double sum = *r + *g + *b;
    if (sum == 0)
        return;
    // These shares add up to 1. A negative one becomes 0 and the other two move along the line
    // towards the transformed white: (1, 0.5, -0.5) becomes about (0.58, 0.42, 0).
    double x = *r / sum, y = *g / sum, z = *b / sum;
    double xr, yr, zr;
    cmwWhiteTransform(1.0 / 3, 1.0 / 3, 1.0 / 3, &xr, &yr, &zr);
    if (x < 0) {
        x = 0;
        cmwGamutLine(&y, &z, yr, zr);
    } else if (y < 0) {
        y = 0;
        cmwGamutLine(&x, &z, xr, zr);
    } else {
        z = 0;
        cmwGamutLine(&x, &y, xr, yr);
    }
    *r = x * sum;
    *g = y * sum;
    *b = z * sum;
}
