// The technology file's "styles" section: which layers are drawn in which
// of the 64 layer display styles, and the name of the display styles.
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "database/database.h"
#include "dbwind/dbwind.h"
#include "tech/tech.h"
#include "utils/utils.h"

char DBWStyleType[50] = "std";
TileTypeBitMask DBWStyleToTypes[DBW_NUM_LAYER_STYLES];

void dbwStyleInit(void)
{
    for (int i = 0; i < DBW_NUM_LAYER_STYLES; i++) TTMaskZero(&DBWStyleToTypes[i]);
    // Each load names its own styles; without a "styletype" line they are "std".
    snprintf(DBWStyleType, sizeof DBWStyleType, "%s", "std");
}

// The style number: an optional sign and decimal digits only.  FALSE for
// anything else, which would otherwise silently mean style 0.
static bool dbwIsNumber(const char *word)
{
    const char *p = word;
    if (*p == '+' || *p == '-') p++;
    if (*p == '\0') return false;
    for (; *p != '\0'; p++)
        if (*p < '0' || *p > '9') return false;
    return true;
}

bool dbwStyleLine(const char *, int argc, char *argv[])
{
    if (argc != 2) {
        TechError("Badly formed line in \"style\" section\n");
        return true;
    }
    if (strcmp(argv[0], "styletype") == 0) {
        snprintf(DBWStyleType, sizeof DBWStyleType, "%s", argv[1]);
        return true;
    }
    int type = DBTypeFindNoisy(argv[0]);
    if (type < 0) return false;

    if (!dbwIsNumber(argv[1])) {
        TechError("Badly formed line in \"style\" section\n");
        return true;
    }
    errno = 0;
    long style = strtol(argv[1], nullptr, 10);
    if (errno == ERANGE) {
        TechError("Invalid style %s for tile type %s\n", argv[1], argv[0]);
        return true;
    }
    if (style < 0 || style >= DBW_NUM_LAYER_STYLES) {
        TechError("Invalid style %ld for tile type %s\n", style, argv[0]);
        return true;
    }
    TTMaskSetType(&DBWStyleToTypes[style], type);
    return true;
}
