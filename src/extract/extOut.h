// The lines of the extraction file, built in a buffer and written at once.
// A flat cell's file holds millions of numbers: formatting each through
// printf, which parses its format string every time, cost a fifth of the
// extraction.  The numbers are written exactly as printf's %d, %lld and
// %.6g write them.
#pragma once

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstring>

class ExtLine {
public:
    ExtLine() = default;
    ExtLine(const ExtLine &) = delete;
    ExtLine &operator=(const ExtLine &) = delete;
    ~ExtLine() { delete[] buf_; }

    ExtLine &str(const char *s)
    {
        if (s == nullptr)
            s = "(null)";       // as printf writes none
        return str(s, strlen(s));
    }
    ExtLine &str(const char *s, size_t n)
    {
        room(n);
        memcpy(buf_ + len_, s, n);
        len_ += n;
        return *this;
    }
    ExtLine &ch(char c)
    {
        room(1);
        buf_[len_++] = c;
        return *this;
    }
    // As "%d" or "%lld", two digits at a time.
    ExtLine &num(long long v)
    {
        static constexpr char kPairs[] =
            "00010203040506070809101112131415161718192021222324252627282930313233343536373839"
            "40414243444546474849505152535455565758596061626364656667686970717273747576777879"
            "8081828384858687888990919293949596979899";
        char digits[24], *end = digits + sizeof digits, *p = end;
        unsigned long long u = v < 0 ? 0ULL - (unsigned long long)v : (unsigned long long)v;
        while (u >= 100) {
            const unsigned pair = (unsigned)(u % 100);
            u /= 100;
            p -= 2;
            memcpy(p, kPairs + 2 * pair, 2);
        }
        if (u >= 10) {
            p -= 2;
            memcpy(p, kPairs + 2 * u, 2);
        } else {
            *--p = (char)('0' + u);
        }
        if (v < 0)
            *--p = '-';
        return str(p, (size_t)(end - p));
    }
    // As "%.6g": a whole number below a million is its digits; other finite
    // numbers through to_chars, which writes what printf does in the C
    // locale at a fraction of the cost; infinities and NaNs by printf.
    ExtLine &g6(double v)
    {
        if (v == 0.0)
            return str(std::signbit(v) ? "-0" : "0");
        if (v == std::trunc(v) && std::fabs(v) < 1e6)
            return num((long long)v);
        char text[32];
        if (std::isfinite(v)) {
            std::to_chars_result r =
                std::to_chars(text, text + sizeof text, v, std::chars_format::general, 6);
            if (r.ec == std::errc())
                return str(text, (size_t)(r.ptr - text));
        }
        snprintf(text, sizeof text, "%.6g", v);
        return str(text);
    }
    // Writes the line (or what of it there is) and starts the next.
    void put(FILE *f)
    {
        fwrite(buf_, 1, len_, f);
        len_ = 0;
    }
    const char *c_str()
    {
        room(1);
        buf_[len_] = '\0';
        return buf_;
    }
    size_t size() const { return len_; }
    void clear() { len_ = 0; }

private:
    // Space for n more characters.
    void room(size_t n)
    {
        if (cap_ - len_ >= n)
            return;
        size_t cap = std::max<size_t>(256, 2 * (len_ + n));
        char *grown = new char[cap];
        if (len_ != 0)
            memcpy(grown, buf_, len_);
        delete[] buf_;
        buf_ = grown;
        cap_ = cap;
    }
    char *buf_ = nullptr;
    size_t len_ = 0, cap_ = 0;
};
