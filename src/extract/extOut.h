// The lines of the extraction file, built in a buffer and written at once.
// A flat cell's file holds millions of numbers: formatting each through
// printf, which parses its format string every time, cost a fifth of the
// extraction.  The numbers are written exactly as printf's %d, %lld and
// %.6g write them.
#pragma once

#include <cmath>
#include <cstdio>
#include <string>

class ExtLine {
public:
    ExtLine &str(const char *s)
    {
        buf_ += s != nullptr ? s : "(null)";     // as printf writes none
        return *this;
    }
    ExtLine &str(const char *s, size_t n)
    {
        buf_.append(s, n);
        return *this;
    }
    ExtLine &ch(char c)
    {
        buf_ += c;
        return *this;
    }
    // As "%d" or "%lld".
    ExtLine &num(long long v)
    {
        char digits[24], *end = digits + sizeof digits, *p = end;
        unsigned long long u = v < 0 ? 0ULL - (unsigned long long)v : (unsigned long long)v;
        do {
            *--p = (char)('0' + u % 10);
            u /= 10;
        } while (u != 0);
        if (v < 0)
            *--p = '-';
        buf_.append(p, (size_t)(end - p));
        return *this;
    }
    // As "%.6g": a whole number below a million is its digits; the rest as
    // printf writes it.
    ExtLine &g6(double v)
    {
        if (v == 0.0)
            return str(std::signbit(v) ? "-0" : "0");
        if (v == std::trunc(v) && std::fabs(v) < 1e6)
            return num((long long)v);
        char text[32];
        snprintf(text, sizeof text, "%.6g", v);
        return str(text);
    }
    // Writes the line (or what of it there is) and starts the next.
    void put(FILE *f)
    {
        fwrite(buf_.data(), 1, buf_.size(), f);
        buf_.clear();
    }
    const char *c_str() const { return buf_.c_str(); }
    void clear() { buf_.clear(); }

private:
    std::string buf_;
};
