// Name lookup by unique prefix, glob matching and small string routines.

#include <cctype>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>

#include "utils/utils.h"

// The end of a table entry's name: what follows the first blank is help
// text. Rows of option tables separate name and help with blanks or tabs.
static inline bool lookupNameEnd(char c)
{
    return c == '\0' || c == ' ' || c == '\t';
}

static inline bool lookupSameChar(char a, char b)
{
    if (a == b) return true;
    unsigned char ua = (unsigned char)a, ub = (unsigned char)b;
    return isalpha(ua) && isalpha(ub) && tolower(ua) == tolower(ub);
}

// Compares the word with one name. 2: exact match, 1: the word is a proper
// prefix of the name, 0: no match.
static inline int lookupCompare(const char *str, const char *name)
{
    while (*str != '\0') {
        if (lookupNameEnd(*name) || !lookupSameChar(*str, *name)) return 0;
        str++;
        name++;
    }
    return lookupNameEnd(*name) ? 2 : 1;
}

int Lookup(const char *str, const char *const *table)
{
    int result = -2;
    for (int i = 0; table[i] != nullptr; i++) {
        switch (lookupCompare(str, table[i])) {
            case 2: return i;   // an exact match wins even after an ambiguity
            case 1: result = (result == -2) ? i : -1; break;
            default: break;
        }
    }
    return result;
}

int LookupStruct(const char *str, const void *table, int stride)
{
    int result = -2;
    const char *rec = (const char *)table;
    for (int i = 0;; i++, rec += stride) {
        const char *name;
        memcpy(&name, rec, sizeof name);
        if (name == nullptr) break;
        switch (lookupCompare(str, name)) {
            case 2: return i;
            case 1: result = (result == -2) ? i : -1; break;
            default: break;
        }
    }
    return result;
}

int LookupAny(char c, const char *const *table)
{
    for (int i = 0; table[i] != nullptr; i++)
        if (strchr(table[i], c) != nullptr) return i;
    return -1;
}

int LookupFull(const char *name, const char *const *table)
{
    for (int i = 0; table[i] != nullptr; i++)
        if (strcmp(name, table[i]) == 0) return i;
    return -1;
}

// Matches one pattern element other than '*' against the character c (not
// the end of the string), advancing *pp past the element. FALSE when it does
// not match, or when the element is malformed.
static bool matchOne(const char **pp, unsigned char c)
{
    const char *p = *pp;
    switch (*p) {
        case '?':
            p++;
            break;

        case '[':
            p++;
            for (;;) {
                if (*p == ']' || *p == '\0') return false;
                unsigned char lo = (unsigned char)*p;
                if (p[1] == '-') {
                    // A range; one with nothing after the '-' is malformed
                    // even when its first character would match.
                    unsigned char hi = (unsigned char)p[2];
                    if (hi == '\0') return false;
                    if ((lo <= c && c <= hi) || (hi <= c && c <= lo)) break;
                    p += 2;
                } else if (lo == c) {
                    break;
                }
                p++;
            }
            // Skip the rest of the class; an unclosed class exhausts the
            // pattern here.
            while (*p != ']' && *p != '\0') p++;
            if (*p == ']') p++;
            break;

        case '\\':
            p++;
            if (*p == '\0' || (unsigned char)*p != c) return false;
            p++;
            break;

        default:
            if ((unsigned char)*p != c) return false;
            p++;
            break;
    }
    *pp = p;
    return true;
}

// Every element but '*' matches exactly one character, so on a mismatch it
// is enough to let the most recent '*' take one more character: earlier
// stars never need to give back what they took.
bool Match(const char *pattern, const char *string)
{
    const char *p = pattern, *s = string;
    const char *starP = nullptr, *starS = nullptr;
    for (;;) {
        if (*p == '*') {
            while (*p == '*') p++;
            if (*p == '\0') return true;
            starP = p;
            starS = s;
            continue;
        }
        if (*p == '\0') {
            if (*s == '\0') return true;
        } else if (*s == '\0') {
            return false;
        } else if (matchOne(&p, (unsigned char)*s)) {
            s++;
            continue;
        }
        // Mismatch: the last star takes one more character, if there is one.
        if (starP == nullptr || *starS == '\0') return false;
        p = starP;
        s = ++starS;
    }
}

char *StrDup(char **oldstr, const char *str)
{
    char *copy = nullptr;
    if (str != nullptr) {
        size_t n = strlen(str) + 1;
        copy = (char *)mallocZamix(n);
        memcpy(copy, str, n);
    }
    if (oldstr != nullptr) {
        if (*oldstr != nullptr) freeZamix(*oldstr);
        *oldstr = copy;
    }
    return copy;
}

bool StrIsWhite(const char *line, bool comment)
{
    if (comment && *line == '#') return true;
    for (; *line != '\0'; line++)
        if (!isspace((unsigned char)*line)) return false;
    return true;
}

bool StrIsInt(const char *s)
{
    if (*s == '-' || *s == '+') s++;
    for (; *s != '\0'; s++)
        if (!isdigit((unsigned char)*s)) return false;
    return true;
}

int StrToIntClamped(const char *s)
{
    long v = strtol(s, nullptr, 10);
    return v > INT_MAX ? INT_MAX : v < INT_MIN ? INT_MIN : (int)v;
}

bool StrToInt(const char *s, int *value)
{
    errno = 0;
    long v = strtol(s, nullptr, 10);
    if (errno == ERANGE || v < INT_MIN || v > INT_MAX) return false;
    *value = (int)v;
    return true;
}
