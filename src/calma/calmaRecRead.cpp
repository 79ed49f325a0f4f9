// calma: the reader's record input: headers with one of look-ahead, typed
// reads of single-value records, the 8-byte real, skipping, and the
// reader's error messages with the names of the record types.

#include <cstdarg>
#include <cstdio>

#include "calma/calmaReadInt.h"

#include "textio/textio.h"
#include "utils/utils.h"

// Turns the bytes of calmaInputFile into record headers and typed values for the element readers.
// Headers come through calmaGetHeader, which first hands back one pushed back by UNREADRH; data is
// read straight from the stream, so a pushed-back header must be taken again before its data is
// read. The typed record reads build on calmaTakeHeader, which leaves a record of another type
// pending for the next caller. The skipping functions step over data by the length in the header,
// which counts the header's own four bytes.
FILE *calmaInputFile = nullptr;
bool calmaLApresent = false;
int calmaLAnbytes = 0;
int calmaLArtype = 0;

// Indexed by record type, so the order must follow the CALMA_ numbers; types from
// CALMA_NUMRECORDTYPES up have no entry and are shown as numbers.
static const char *const calmaRecordNames[CALMA_NUMRECORDTYPES] = {
    "HEADER",    "BGNLIB",     "LIBNAME",  "UNITS",        "ENDLIB",   "BGNSTR",
    "STRNAME",   "ENDSTR",     "BOUNDARY", "PATH",         "SREF",     "AREF",
    "TEXT",      "LAYER",      "DATATYPE", "WIDTH",        "XY",       "ENDEL",
    "SNAME",     "COLROW",     "TEXTNODE", "NODE",         "TEXTTYPE", "PRESENTATION",
    "SPACING",   "STRING",     "STRANS",   "MAG",          "ANGLE",    "UINTEGER",
    "USTRING",   "REFLIBS",    "FONTS",    "PATHTYPE",     "GENERATIONS", "ATTRTABLE",
    "STYPTABLE", "STRTYPE",    "ELFLAGS",  "ELKEY",        "LINKTYPE", "LINKKEYS",
    "NODETYPE",  "PROPATTR",   "PROPVALUE", "BOX",         "BOXTYPE",  "PLEX",
    "BGNEXTN",   "ENDEXTN",    "TAPENUM",  "TAPECODE",     "STRCLASS", "RESERVED",
    "FORMAT",    "MASK",       "ENDMASKS",
};

// A number is returned in a static buffer that the next unnamed type overwrites. That is why
// calmaUnexpected prints its two names in separate calls.
const char *calmaRecordName(int type)
{
    static char number[16];
    if (type >= 0 && type < CALMA_NUMRECORDTYPES) return calmaRecordNames[type];
    snprintf(number, sizeof number, "%d", type);
    return number;
}

void calmaReadError(const char *fmt, ...)
{
    TxError("Error while reading cell \"%s\": ",
            CIFReadCellDef != nullptr ? CIFReadCellDef->cd_name : "");
    char buf[1024];
    va_list args;
    va_start(args, fmt);
    vsnprintf(buf, sizeof buf, fmt, args);
    va_end(args);
    TxError("%s", buf);
}

void calmaUnexpected(int expected, int found)
{
    calmaReadError("Unexpected record type in input: \n");
    TxError("    Expected %s record ", calmaRecordName(expected));
    TxError("but got %s.\n", calmaRecordName(found));
}

// At the end of the input the length is -1 and the type 0; callers test the length, since 0 is
// also the type of HEADER.
void calmaGetHeader(int *nbytes, int *rtype)
{
    if (calmaLApresent) {
        calmaLApresent = false;
        *nbytes = calmaLAnbytes;
        *rtype = calmaLArtype;
        return;
    }
    int hi = getc_unlocked(calmaInputFile);
    int lo = getc_unlocked(calmaInputFile);
    // A lone last byte counts as the end too: hi is read but lo is EOF.
    if (lo == EOF || feof(calmaInputFile)) {
        *nbytes = -1;
        *rtype = 0;
        return;
    }
    *nbytes = (hi << 8) | lo;
    int type = getc_unlocked(calmaInputFile);
    getc_unlocked(calmaInputFile);     // the data type is known from the record type
    *rtype = type == EOF ? 0 : type;
}

void UNREADRH(int nbytes, int rtype)
{
    // There is a single slot: a second push before the first is taken would overwrite it.
    if (calmaLApresent) ReportBotch("UNREADRH");
    calmaLApresent = true;
    calmaLAnbytes = nbytes;
    calmaLArtype = rtype;
}

bool calmaReadI2(int *value)
{
    int hi = getc_unlocked(calmaInputFile);
    int lo = getc_unlocked(calmaInputFile);
    if (lo == EOF) return false;
    *value = (hi << 8) | lo;
    return true;
}

bool calmaReadI4(int *value)
{
    // Byte by byte from the stream's buffer: a library call for every
    // coordinate of a large stream costs more than the rest of its reading.
    uint32_t v = 0;
    // Big-endian, gathered unsigned so that the shift into the top bit is well defined: FF FF FF
    // FE becomes -2.
    for (int k = 0; k < 4; k++) {
        int c = getc_unlocked(calmaInputFile);
        if (c == EOF) return false;
        v = v << 8 | (uint32_t)c;
    }
    *value = (int)v;
    return true;
}

bool calmaReadR8(double *value)
{
    unsigned char b[8];
    if (fread(b, 1, 8, calmaInputFile) != 8) return false;
    // Sign bit, 7-bit exponent of 16 offset by 64, then a 56-bit fraction. For 41 10 followed by
    // zeros the exponent is 1 and the fraction 16/256 = 0.0625, giving 1.0.
    bool negative = b[0] & 0x80;
    int exponent = (b[0] & 0x7f) - 64;
    double fraction = 0.0;
    // From the last byte up, so b[7] is divided by 256 seven times and b[1] once.
    for (int k = 7; k >= 1; k--) fraction = (fraction + b[k]) / 256.0;
    for (; exponent > 0; exponent--) fraction *= 16.0;
    for (; exponent < 0; exponent++) fraction /= 16.0;
    *value = negative ? -fraction : fraction;
    return true;
}

// A count of zero or less reads nothing and succeeds, as for a record that is only a header.
bool calmaSkipBytes(int n)
{
    static char buf[8192];
    while (n > 0) {
        size_t chunk = n < (int)sizeof buf ? (size_t)n : sizeof buf;
        if (fread(buf, 1, chunk, calmaInputFile) != chunk) return false;
        n -= (int)chunk;
    }
    return true;
}

bool calmaTakeHeader(int type, const char *eofMessage, int *nbytes)
{
    int rtype;
    calmaGetHeader(nbytes, &rtype);
    if (*nbytes < 0) {
        if (eofMessage != nullptr) calmaReadError("%s", eofMessage);
        return false;
    }
    if (rtype != type) {
        calmaUnexpected(type, rtype);
        UNREADRH(*nbytes, rtype);
        return false;
    }
    return true;
}

static bool calmaExpect(int type, int *nbytes)
{
    return calmaTakeHeader(type, "Unexpected EOF.\n", nbytes);
}

bool calmaReadI2Record(int type, int *value)
{
    int nbytes;
    if (!calmaExpect(type, &nbytes)) return false;
    if (!calmaReadI2(value)) {
        calmaReadError("Unexpected EOF.\n");
        return false;
    }
    return true;
}

bool calmaReadI4Record(int type, int *value)
{
    int nbytes;
    if (!calmaExpect(type, &nbytes)) return false;
    if (!calmaReadI4(value)) {
        calmaReadError("Unexpected EOF.\n");
        return false;
    }
    return true;
}

bool calmaReadStringRecord(int type, std::string *str)
{
    int nbytes;
    str->clear();
    if (!calmaExpect(type, &nbytes)) return false;
    int n = nbytes - CALMA_HEADERLENGTH;
    // A record without data is a valid empty string, not a failure.
    if (n <= 0) return true;
    str->resize(n);
    if (fread(str->data(), 1, n, calmaInputFile) != (size_t)n) {
        str->clear();
        calmaReadError("Unexpected EOF.\n");
        return false;
    }
    // The text ends at its first NUL (the writer's padding).
    size_t nul = str->find('\0');
    if (nul != std::string::npos) str->resize(nul);
    return true;
}

// The first record outside the set is pushed back for the caller. The end of the input is not
// reported here; the next header read meets it again.
void calmaSkipSet(const int *set)
{
    for (;;) {
        int nbytes, rtype;
        calmaGetHeader(&nbytes, &rtype);
        if (nbytes < 0) return;
        bool member = false;
        for (const int *s = set; *s >= 0; s++)
            if (*s == rtype) member = true;
        if (!member) {
            UNREADRH(nbytes, rtype);
            return;
        }
        if (!calmaSkipBytes(nbytes - CALMA_HEADERLENGTH)) return;
    }
}

// Unlike calmaTakeHeader, this consumes the record even when its type is wrong.
bool calmaSkipExact(int type)
{
    int nbytes, rtype;
    calmaGetHeader(&nbytes, &rtype);
    if (nbytes < 0 || !calmaSkipBytes(nbytes - CALMA_HEADERLENGTH)) {
        calmaReadError("Unexpected EOF.\n");
        return false;
    }
    if (rtype != type) {
        calmaUnexpected(type, rtype);
        return false;
    }
    return true;
}

// The record found is consumed as well. A header pushed back earlier is examined first, so an end
// record that stopped a typed read is still found.
bool calmaSkipTo(int type)
{
    for (;;) {
        int nbytes, rtype;
        calmaGetHeader(&nbytes, &rtype);
        if (nbytes < 0) return false;
        if (!calmaSkipBytes(nbytes - CALMA_HEADERLENGTH)) return false;
        if (rtype == type) return true;
    }
}
