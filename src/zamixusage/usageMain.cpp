// zamixusage: walks the cell hierarchy below the root cells named on the
// command line and prints, for every cell reached, the file it was found in.

#include <cstdio>
#include <cstring>

#include "zamixusage/zamixusage.h"

static const char usageLine[] = "Usage: zamixusage [-T tech] [-p path] rootcell1 rootcell2 ...\n";

#define USAGE_DEFAULT_TECH "nmos"
#define USAGE_LIBPATH_FORMAT "~cad/lib/zamix/%s ~cad/lib/zamix/tutorial"
#define USAGE_LIBPATH_MAX 1023

// Characters of a "tech" or "use" line read after its first one.
#define USAGE_LINE_REST 509

static const char *usageTechName = USAGE_DEFAULT_TECH;
static char usageTechBuf[256];
// Set once the technology came from -T or from the first "tech" line read;
// later "tech" lines then change nothing.
static bool usageTechFixed = false;

static char usageLibPath[USAGE_LIBPATH_MAX + 1];
static char *usageSearchPath = nullptr;

static HashTable usageCellTable;
static Stack *usageStack = nullptr;

// FALSE when the library path of this technology would not fit.
static bool usageSetLibPath(const char *tech)
{
    int n = snprintf(usageLibPath, sizeof usageLibPath, USAGE_LIBPATH_FORMAT, tech);
    return n >= 0 && n <= USAGE_LIBPATH_MAX;
}

static int usageCmdError(const char *fmt, const char *word)
{
    if (fmt != nullptr) usagePrint(fmt, word);
    usagePrint("%s", usageLine);
    return 1;
}

int usageMain(int argc, char **argv)
{
    HashInit(&usageCellTable, 512, HT_STRINGKEYS);
    usageStack = StackNew(100);

    if (argc < 2) return usageCmdError(nullptr, nullptr);

    bool haveTech = false, havePath = false;
    for (int i = 1; i < argc; i++) {
        char *word = argv[i];
        if (word[0] != '-') {
            StackPush((ClientData)StrDup(nullptr, word), usageStack);
            continue;
        }
        char option = word[1];
        if (option == 'T' && haveTech)
            return usageCmdError("At most one -T flag allowed\n", nullptr);
        if (option == 'p' && havePath)
            return usageCmdError("At most one -p flag allowed\n", nullptr);
        if (option != 'T' && option != 'p')
            return usageCmdError("Unrecognized flag: \"%s\"\n", word);

        const char *value = word + 2;
        if (*value == '\0') {
            if (i + 1 >= argc) return usageCmdError(nullptr, nullptr);
            value = argv[++i];
        }
        if (option == 'T') {
            haveTech = true;
            usageTechFixed = true;
            usageTechName = value;
        } else {
            havePath = true;
            StrDup(&usageSearchPath, value);
        }
    }

    // A technology name that does not fit the library path would make it
    // name another directory.
    if (!usageSetLibPath(usageTechName))
        return usageCmdError("Technology name too long: \"%.40s...\"\n", usageTechName);

    if (!havePath) usageFindPath(&usageSearchPath);
    usageWalk();
    return 0;
}

// ---- start-up files ----

void usageFindPath(char **pPath)
{
    *pPath = nullptr;
    PathVisit *pv = PathVisitInit();
    PathVisitAddClient(pv, "path", usagePathLine, (ClientData)pPath);
    PathVisitFiles("~cad/lib/zamix/sys ~ .", ".zamix", pv);
    PathVisitFree(pv);
    if (*pPath == nullptr) StrDup(pPath, ".");
}

static inline bool usageIsBlank(char c)
{
    return c == ' ' || c == '\t';
}

int usagePathLine(char *line, ClientData cdata)
{
    char **pPath = (char **)cdata;

    // The keyword, which may be abbreviated, and the blanks after it.
    const char *p = line;
    while (*p != '\0' && !usageIsBlank(*p) && *p != '\n') p++;
    while (usageIsBlank(*p)) p++;

    char word[1024];
    size_t n = 0;
    while (*p != '\0' && !usageIsBlank(*p) && *p != '\n') {
        if (*p == '"') {
            for (p++; *p != '\0' && *p != '"'; p++)
                if (n < sizeof word - 1) word[n++] = *p;
            if (*p == '"') p++;
            continue;
        }
        if (n < sizeof word - 1) word[n++] = *p;
        p++;
    }
    word[n] = '\0';

    // A bare "path" only shows the path in the editor; it sets nothing.
    if (n > 0) StrDup(pPath, word);

    // Read on: the last "path" line of a file sets the path, as when the
    // editor runs the file.
    return 0;
}

// ---- the walk ----

void usageWalk()
{
    char *name;
    while ((name = (char *)StackPop(usageStack)) != nullptr) usageVisitCell(name);
}

void usageVisitCell(char *cellName)
{
    if (HashLookOnly(&usageCellTable, cellName) != nullptr) {
        freeZamix(cellName);
        return;
    }
    UsageCell *cell = (UsageCell *)mallocZamix(sizeof(UsageCell));
    cell->uc_name = cellName;
    cell->uc_file = nullptr;
    HashFind(&usageCellTable, cellName)->h_value = (ClientData)cell;

    char *fullName = nullptr;
    FILE *f = PathOpen(cellName, "r", ".zmx", usageSearchPath, usageLibPath, &fullName);
    if (f == nullptr) {
        usagePrint("%s ::: <<not found>>\n", cellName);
        return;
    }
    usagePrint("%s ::: %s\n", cellName, fullName);
    cell->uc_file = StrDup(nullptr, fullName);
    usageReadCell(f);
    fclose(f);
}

// Reads the rest of a 't' or 'u' line, at most USAGE_LINE_REST characters,
// after its first character.
static void usageReadRest(FILE *f, char *line, int first)
{
    line[0] = (char)first;
    if (fgets(line + 1, USAGE_LINE_REST + 1, f) == nullptr) line[1] = '\0';
}

void usageReadCell(FILE *f)
{
    char line[USAGE_LINE_REST + 2];
    char first[256], second[256];
    int c;

    while ((c = getc(f)) != EOF) {
        if (c == 't') {
            usageReadRest(f, line, c);
            if (!usageTechFixed && sscanf(line, "tech %255s", first) == 1) {
                strcpy(usageTechBuf, first);
                usageTechName = usageTechBuf;
                usageTechFixed = true;
                usageSetLibPath(usageTechName);
            }
        } else if (c == 'u') {
            usageReadRest(f, line, c);
            if (sscanf(line, "use %255s %255s", first, second) >= 1)
                StackPush((ClientData)StrDup(nullptr, first), usageStack);
        } else {
            while (c != '\n' && c != EOF) c = getc(f);
            if (c == EOF) break;
        }
    }
}

int main(int argc, char **argv)
{
    usageInitText();
    return usageMain(argc, argv);
}
