// simpar: reads a simulator netlist on standard input, copies every line
// that is not a transistor to standard output as it comes, merges
// transistors connected in parallel, and writes the merged transistors at
// the end of input in the order they first appeared.
//
// Two lines are parallel when type, length and gate agree and the source
// and drain agree, directly or swapped.  An index keyed by exactly that
// finds the device a line merges into without scanning the table; a key
// has only one device, since a line whose key is known always merges.

#include <climits>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "simpar/simpar.h"

static MosDevice simparDevices[SIMPAR_MAX_DEVICES];
static int simparNumDevices = 0;
static long long simparParallelCount = 0;

// ---- the index ----

struct simparKey {
    char sk_type;
    float sk_length;
    std::string_view sk_gate;
    std::string_view sk_lo, sk_hi;    // source and drain, the smaller first

    bool operator==(const simparKey &o) const
    {
        return sk_type == o.sk_type && sk_length == o.sk_length && sk_gate == o.sk_gate
            && sk_lo == o.sk_lo && sk_hi == o.sk_hi;
    }
};

struct simparKeyHash {
    size_t operator()(const simparKey &k) const
    {
        std::hash<std::string_view> hs;
        uint32_t bits;
        memcpy(&bits, &k.sk_length, sizeof bits);
        size_t h = (size_t)(unsigned char)k.sk_type * 0x9e3779b97f4a7c15ULL ^ bits;
        h = h * 31 + hs(k.sk_gate);
        h = h * 31 + hs(k.sk_lo);
        h = h * 31 + hs(k.sk_hi);
        return h;
    }
};

// Keys of the index look into the stored devices' own copies of the names,
// which are never freed.
static std::unordered_map<simparKey, int, simparKeyHash> simparIndex;

// FALSE for a length that equals nothing (NaN): such a device never merges.
static bool simparMakeKey(char type, float length, const char *gate, const char *source,
                          const char *drain, simparKey *key)
{
    if (std::isnan(length)) return false;
    key->sk_type = type;
    key->sk_length = length == 0.0f ? 0.0f : length;   // -0 and +0 are equal lengths
    key->sk_gate = gate;
    std::string_view s(source), d(drain);
    if (d < s) std::swap(s, d);
    key->sk_lo = s;
    key->sk_hi = d;
    return true;
}

// ---- conversions ----

char *simparCopyString(const char *s)
{
    size_t n = strlen(s) + 1;
    char *copy = (char *)malloc(n);
    if (copy == nullptr) {
        fprintf(stderr, "simpar: out of memory\n");
        exit(1);
    }
    memcpy(copy, s, n);
    return copy;
}

// A decimal integer at *pp (blanks before it and a sign allowed), kept
// within 32 bits; FALSE when no digits are there.
static bool simparReadInt(const char **pp, int *result)
{
    char *end;
    long v = strtol(*pp, &end, 10);
    if (end == *pp) return false;
    if (v > INT_MAX) v = INT_MAX;
    if (v < INT_MIN) v = INT_MIN;
    *result = (int)v;
    *pp = end;
    return true;
}

static int simparAtoi(const char *s)
{
    int v = 0;
    return simparReadInt(&s, &v) ? v : 0;
}

void simparParseAttrs(const char *word, int *area, int *perim)
{
    *area = 0;
    *perim = 0;
    size_t n = strlen(word);
    if (n <= 2) return;

    const char *p = word + n;
    while (p > word && p[-1] != 'A' && p[-1] != 'a') p--;
    p = p > word ? p - 1 : word;

    // "A_%d,P_%d" with either letter in either case.
    int a, pm;
    if ((p[0] == 'A' || p[0] == 'a') && p[1] == '_') {
        const char *q = p + 2;
        if (simparReadInt(&q, &a) && q[0] == ',' && (q[1] == 'P' || q[1] == 'p') && q[2] == '_') {
            q += 3;
            if (simparReadInt(&q, &pm)) {
                *area = a;
                *perim = pm;
                return;
            }
        }
    }
    fprintf(stderr, "Weird attributes output will be incorect\n");
}

// ---- merging ----

void simparAddDevice(const char *type, const char *gate, const char *source, const char *drain,
                     const char *length, const char *width, const char *x, const char *y,
                     const char *gateAttr, const char *sourceAttr, const char *drainAttr)
{
    float len = (float)strtod(length, nullptr);
    float wid = (float)strtod(width, nullptr);

    int sArea = 0, sPerim = 0, dArea = 0, dPerim = 0;
    if (gateAttr != nullptr) {
        if (sourceAttr != nullptr) simparParseAttrs(sourceAttr, &sArea, &sPerim);
        if (drainAttr != nullptr) simparParseAttrs(drainAttr, &dArea, &dPerim);
    }

    simparKey key;
    bool indexed = simparMakeKey(type[0], len, gate, source, drain, &key);
    if (indexed) {
        auto it = simparIndex.find(key);
        if (it != simparIndex.end()) {
            MosDevice *md = &simparDevices[it->second];
            md->md_width += wid;
            // The direct match is tried first, as for a device whose source
            // and drain are the same node.
            if (strcmp(md->md_source, source) == 0 && strcmp(md->md_drain, drain) == 0) {
                md->md_sourceArea += sArea;
                md->md_sourcePerim += sPerim;
                md->md_drainArea += dArea;
                md->md_drainPerim += dPerim;
            } else {
                md->md_sourceArea += dArea;
                md->md_sourcePerim += dPerim;
                md->md_drainArea += sArea;
                md->md_drainPerim += sPerim;
            }
            simparParallelCount++;
            return;
        }
    }

    MosDevice *md = &simparDevices[simparNumDevices];
    md->md_type = type[0];
    md->md_gate = simparCopyString(gate);
    md->md_source = simparCopyString(source);
    md->md_drain = simparCopyString(drain);
    md->md_length = len;
    md->md_width = wid;
    if (x != nullptr) {
        md->md_x = simparAtoi(x);
        md->md_y = y != nullptr ? simparAtoi(y) : 0;
        md->md_sourceArea = sArea;
        md->md_sourcePerim = sPerim;
        md->md_drainArea = dArea;
        md->md_drainPerim = dPerim;
        md->md_gateAttr = gateAttr != nullptr ? simparCopyString(gateAttr) : nullptr;
    }
    if (indexed) {
        simparMakeKey(md->md_type, len, md->md_gate, md->md_source, md->md_drain, &key);
        simparIndex.emplace(key, simparNumDevices);
    }
    if (++simparNumDevices >= SIMPAR_MAX_DEVICES) {
        fprintf(stderr, "Mos max cound %d exceeded\n", SIMPAR_MAX_DEVICES);
        exit(1);
    }
}

// ---- reading ----

// Standard input in large blocks; lines of any length.
static char simparInBuf[1 << 16];
static size_t simparInPos = 0, simparInLen = 0;
static bool simparInEnd = false;

// The next line with its line end (absent on a last line without one);
// FALSE at the end of input.  A read error ends the input.
static bool simparGetLine(std::string *line)
{
    line->clear();
    for (;;) {
        if (simparInPos == simparInLen) {
            if (simparInEnd) return !line->empty();
            simparInLen = fread(simparInBuf, 1, sizeof simparInBuf, stdin);
            simparInPos = 0;
            if (simparInLen == 0) {
                simparInEnd = true;
                return !line->empty();
            }
        }
        const char *start = simparInBuf + simparInPos;
        size_t avail = simparInLen - simparInPos;
        const char *nl = (const char *)memchr(start, '\n', avail);
        size_t take = nl != nullptr ? (size_t)(nl - start) + 1 : avail;
        line->append(start, take);
        simparInPos += take;
        if (nl != nullptr) return true;
    }
}

static bool simparIsDeviceLine(const std::string &line)
{
    char c = line.empty() ? '\0' : line[0];
    return c == 'p' || c == 'n' || c == 'e' || c == 'd';
}

#define SIMPAR_WORDS 11

int simparMain()
{
    std::string line;
    std::vector<char> buf;
    while (simparGetLine(&line)) {
        if (!simparIsDeviceLine(line)) {
            fwrite(line.data(), 1, line.size(), stdout);
            continue;
        }

        // Words at blanks only; the line end is no part of the last word.
        size_t n = line.size();
        if (n > 0 && line[n - 1] == '\n') n--;
        if (n > 0 && line[n - 1] == '\r') n--;
        buf.assign(line.data(), line.data() + n);
        buf.push_back('\0');
        const char *w[SIMPAR_WORDS] = {};
        int nWords = 0;
        char *p = buf.data();
        while (nWords < SIMPAR_WORDS) {
            while (*p == ' ') p++;
            if (*p == '\0') break;
            w[nWords++] = p;
            while (*p != ' ' && *p != '\0') p++;
            if (*p == ' ') *p++ = '\0';
        }

        // Without a width there is nothing to merge: the line stays as it is.
        if (nWords < 6) {
            fwrite(line.data(), 1, line.size(), stdout);
            continue;
        }
        simparAddDevice(w[0], w[1], w[2], w[3], w[4], w[5], w[6], w[7], w[8], w[9], w[10]);
    }

    fprintf(stderr, "| %lld parallel devices\n", simparParallelCount);
    for (int i = 0; i < simparNumDevices; i++) {
        const MosDevice *md = &simparDevices[i];
        printf("%c %s %s %s %g %g %d %d %s s=A_%lld,P_%lld d=A_%lld,P_%lld\n", md->md_type,
               md->md_gate, md->md_source, md->md_drain, (double)md->md_length,
               (double)md->md_width, md->md_x, md->md_y,
               md->md_gateAttr != nullptr ? md->md_gateAttr : "g=", (long long)md->md_sourceArea,
               (long long)md->md_sourcePerim, (long long)md->md_drainArea,
               (long long)md->md_drainPerim);
    }
    fflush(stdout);
    return 0;
}

int main()
{
    return simparMain();
}
