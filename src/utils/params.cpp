// Parameter setters and printers, the "rect" line reader, the number
// reader and the option-value routine of the command line.

#include <cctype>
#include <climits>
#include <cstdlib>
#include <cstring>

#include "utils/utils.h"

static bool paramReadInt(const char *valueS, int *value)
{
    if (!StrIsInt(valueS)) {
        TxError("Noninteger value for integer parameter (\"%.20s\") ignored.\n", valueS);
        return false;
    }
    if (!StrToInt(valueS, value)) {
        TxError("Integer parameter value (\"%.20s\") is out of range (%d to %d); ignored.\n",
                valueS, INT_MIN, INT_MAX);
        return false;
    }
    return true;
}

void SetIntParam(int *parm, const char *valueS, FILE *file)
{
    int v;
    if (valueS != nullptr && paramReadInt(valueS, &v)) *parm = v;
    if (file != nullptr)
        fprintf(file, "%8d ", *parm);
    else
        TxPrintf("%8d ", *parm);
}

struct paramBoolWord {
    const char *bw_name;
    int bw_value;
};

static const paramBoolWord paramBoolWords[] = {
    {"yes", 1}, {"no", 0}, {"true", 1}, {"false", 0},
    {"1", 1},   {"0", 0},  {"on", 1},   {"off", 0},
    {nullptr, 0},
};

void SetBoolParam(int *parm, const char *valueS, FILE *file)
{
    if (valueS != nullptr) {
        int which = LookupStruct(valueS, paramBoolWords, (int)sizeof paramBoolWords[0]);
        if (which >= 0) {
            *parm = paramBoolWords[which].bw_value;
        } else if (which == -1) {
            TxError("Ambiguous boolean value: \"%s\"\n", valueS);
        } else {
            TxError("Unrecognized boolean value: \"%s\"\n", valueS);
            TxError("Valid values are:  ");
            for (const paramBoolWord *bw = paramBoolWords; bw->bw_name != nullptr; bw++)
                TxError(" %s", bw->bw_name);
            TxError("\n");
        }
    }
    const char *text = *parm ? "YES" : "NO";
    if (file != nullptr)
        fprintf(file, "%8.8s ", text);
    else
        TxPrintf("%8.8s ", text);
}

void SetDoubleIntParam(DoubleInt *parm, const char *valueS, FILE *file)
{
    int v;
    if (valueS != nullptr && paramReadInt(valueS, &v)) {
        // A negative number keeps its unsigned 32-bit value, 2^32 + v.
        parm->dl_low = (uint32_t)v & 0x7fffffffu;
        parm->dl_high = v < 0 ? 1 : 0;
    }
    if (file != nullptr)
        fprintf(file, "%.0f ", DoubleToReal(*parm));
    else
        TxPrintf("%.0f ", DoubleToReal(*parm));
}

// Coordinates a rectangle may have: the searchable extent of a tile plane,
// inside the boundary tiles at +-0x3fffffc.
#define PARAM_COORD_LIMIT 0x3fffffa

// Reads characters of one "rect" line straight from the stream's buffer
// where the C library exposes it, and through getc otherwise.
struct paramRectReader {
    FILE *rr_file;
#ifdef __GLIBC__
    int next()
    {
        if (rr_file->_IO_read_ptr < rr_file->_IO_read_end)
            return (unsigned char)*rr_file->_IO_read_ptr++;
        return getc_unlocked(rr_file);
    }
#else
    int next() { return getc_unlocked(rr_file); }
#endif
};

// One number: an optional '-' and decimal digits (none read as 0). c holds
// the first character on entry and the one after the number on return.
// FALSE, after a message, when the number is outside the coordinate range.
static bool paramRectNumber(paramRectReader &in, int &c, int *result)
{
    bool negative = (c == '-');
    if (negative) c = in.next();
    long n = 0;
    bool tooBig = false;
    char digits[24];
    int nDigits = 0;
    for (; c >= '0' && c <= '9'; c = in.next()) {
        if (nDigits < (int)sizeof digits - 1) digits[nDigits++] = (char)c;
        if (!tooBig) {
            n = n * 10 + (c - '0');
            if (n > PARAM_COORD_LIMIT) tooBig = true;
        }
    }
    if (tooBig) {
        digits[nDigits] = '\0';
        TxError("Rectangle coordinate %s%s%s is out of range (at most %d in magnitude).\n",
                negative ? "-" : "", digits, nDigits == (int)sizeof digits - 1 ? "..." : "",
                PARAM_COORD_LIMIT);
        return false;
    }
    *result = negative ? (int)-n : (int)n;
    return true;
}

// Blanks and tabs between the numbers; the numbers of one rectangle never
// run on into the next line.
static inline bool paramRectSpace(int c)
{
    return c != '\n' && c != EOF && isspace(c);
}

bool GetRect(FILE *fin, int skip, Rect *rect)
{
    paramRectReader in{fin};
    int c = 0;
    while (skip-- > 0) c = in.next();

    int *fields[4] = {&rect->r_xbot, &rect->r_ybot, &rect->r_xtop, &rect->r_ytop};
    c = in.next();
    for (int i = 0; i < 4; i++) {
        if (!paramRectNumber(in, c, fields[i])) goto bad;
        if (i == 3) break;
        if (!paramRectSpace(c)) goto bad;
        while (paramRectSpace(c = in.next())) {}
    }
    while (c != EOF && c != '\n') c = in.next();
    return true;

bad:
    while (c != EOF && c != '\n') c = in.next();
    return false;
}

double PortAtof(const char *s)
{
    return strtod(s, nullptr);
}

char *ArgGetValue(int *pargc, char ***pargv, const char *argType)
{
    char *word = (*pargv)[0];
    char letter = word[0] != '\0' ? word[1] : '\0';
    if (letter != '\0' && word[2] != '\0') return &word[2];
    if (*pargc <= 0) {
        TxError("-%c requires a following %s\n", letter, argType);
        (*pargc)--;
        return nullptr;
    }
    (*pargc)--;
    (*pargv)++;
    return (*pargv)[0];
}
