// The technology-file reader: the section table with its clients, the line
// and word syntax, and the load loop that routes each section's lines.
#include "tech/techInt.h"

#include <cstdarg>
#include <cstring>

#include "signals/signals.h"
#include "textio/textio.h"
#include "utils/utils.h"

TechSection techSectionTable[TECH_MAXSECTIONS];
int techSectionNum = 0;
TechSection *techCurrentSection = nullptr;
int techLineNumber = 0;
bool techLineCut = false;
// An interrupt stopped the reading of the file.
static bool techInterrupted = false;
char *techFileName = nullptr;
static char *const *techSystemPath = nullptr;

void TechSetSystemPath(char *const *systemPath)
{
    techSystemPath = systemPath;
}

void TechInit(void)
{
    for (int i = 0; i < techSectionNum; i++) {
        TechSection *ts = &techSectionTable[i];
        for (TechClient *tc = ts->ts_clients; tc != nullptr;) {
            TechClient *next = tc->tc_next;
            freeZamix(tc);
            tc = next;
        }
        freeZamix(ts->ts_name);
        *ts = TechSection{};
    }
    techSectionNum = 0;
    techCurrentSection = nullptr;
}

TechSection *techFindSection(const char *name)
{
    for (int i = 0; i < techSectionNum; i++)
        if (strcmp(techSectionTable[i].ts_name, name) == 0)
            return &techSectionTable[i];
    return nullptr;
}

void TechAddClient(const char *sectionName, TechProc init, TechLineProc proc,
                   TechProc final, int prevSections, int *pSectionID,
                   bool optional)
{
    TechSection *ts = techFindSection(sectionName);
    if (ts == nullptr) {
        if (techSectionNum >= TECH_MAXSECTIONS) {
            ReportBotch("TechAddClient");
            if (pSectionID != nullptr)
                *pSectionID = 0;
            return;
        }
        ts = &techSectionTable[techSectionNum];
        ts->ts_name = StrDup(nullptr, sectionName);
        ts->ts_clients = nullptr;
        ts->ts_read = false;
        ts->ts_optional = optional;
        ts->ts_thisSect = (int)(1u << techSectionNum);
        ts->ts_prevSects = 0;
        techSectionNum++;
    }
    ts->ts_prevSects |= prevSections;
    if (pSectionID != nullptr)
        *pSectionID = ts->ts_thisSect;

    TechClient *tc = (TechClient *)mallocZamix(sizeof(TechClient));
    tc->tc_proc = proc;
    tc->tc_init = init;
    tc->tc_final = final;
    tc->tc_next = nullptr;
    TechClient **tail = &ts->ts_clients;
    while (*tail != nullptr)
        tail = &(*tail)->tc_next;
    *tail = tc;
}

void techPrintLocation(void)
{
    TxError("%s: line %d: section %s:\n\t",
            techFileName != nullptr ? techFileName : "(none)", techLineNumber,
            techCurrentSection != nullptr ? techCurrentSection->ts_name : "(none)");
}

void TechError(const char *fmt, ...)
{
    techPrintLocation();
    // The message itself goes to standard error through the print hook.
    char small[512];
    va_list ap;
    va_start(ap, fmt);
    int n = vsnprintf(small, sizeof small, fmt, ap);
    va_end(ap);
    if (n < 0)
        return;
    if ((size_t)n < sizeof small) {
        TxFprintf(stderr, "%s", small);
    } else {
        char *big = (char *)mallocZamix((size_t)n + 1);
        va_start(ap, fmt);
        vsnprintf(big, (size_t)n + 1, fmt, ap);
        va_end(ap);
        TxFprintf(stderr, "%s", big);
        freeZamix(big);
    }
    fflush(stderr);
}

// ---- reading lines ----

static inline bool techIsBlank(int c)
{
    return c == ' ' || c == '\t' || c == '\r' || c == '\f' || c == '\v';
}

// Reads one logical line into line (at most size - 1 characters), joining
// physical lines that end in backslash-newline.  What does not fit is
// dropped up to the end of the logical line, and techLineCut tells so
// (a comment may be of any length).  Returns FALSE at the end of the file
// when nothing was read.
static bool techReadLine(char *line, int size, FILE *file)
{
    techLineCut = false;
    int c = getc_unlocked(file);
    if (c == EOF)
        return false;
    techLineNumber++;

    int n = 0;
    int last = 0;           // last character read on this physical line
    bool truncated = false;
    while (c != EOF) {
        if (c == '\n') {
            if (last != '\\')
                break;
            // Continued: the backslash and the newline give way to the
            // next physical line.
            if (!truncated)
                n--;
            last = 0;
            c = getc_unlocked(file);
            if (c == EOF)
                break;
            techLineNumber++;
            continue;
        }
        if (n < size - 1) {
            line[n++] = (char)c;
        } else {
            if (!truncated) {
                truncated = true;
                if (line[0] != '#') {
                    TechError("long line truncated\n");
                    techLineCut = true;
                }
            }
            // The rest of a line without end would be dropped for ever.
            SigCheckTerminate();
            if (SigInterruptPending) {
                techInterrupted = true;
                break;
            }
        }
        last = c;
        c = getc_unlocked(file);
    }
    line[n] = '\0';
    return true;
}

// Splits the line in place: words between blanks, a leading double quote
// running to the next one, and a backslash taking the next character
// literally.
static int techSplitWords(char *line, char *argv[])
{
    int argc = 0;
    char *get = line;
    char *put = line;
    for (;;) {
        while (techIsBlank((unsigned char)*get))
            get++;
        if (*get == '\0' || argc >= TECH_MAXWORDS)
            break;
        argv[argc++] = put;
        bool quoted = false;
        if (*get == '"') {
            quoted = true;
            get++;
        }
        for (;;) {
            char ch = *get;
            if (ch == '\0')
                break;
            if (ch == '\\') {
                get++;
                if (*get == '\0')
                    break;
                *put++ = *get++;
                continue;
            }
            if (quoted ? ch == '"' : techIsBlank((unsigned char)ch)) {
                get++;
                break;
            }
            *put++ = ch;
            get++;
        }
        // put never passes get, except at the very end of the line where
        // nothing is read any more.
        *put++ = '\0';
    }
    return argc;
}

int techGetTokens(char *line, int size, FILE *file, char *argv[])
{
    if (size < 2)
        return -1;
    for (;;) {
        if (techInterrupted || !techReadLine(line, size, file))
            return -1;
        if (line[0] == '#')
            continue;
        int argc = techSplitWords(line, argv);
        if (argc > 0)
            return argc;
    }
}

// ---- loading ----

static void techSkipNotice(void)
{
    TxError("[Skipping to \"end\"]\n");
}

bool TechLoad(const char *techName)
{
    techLineNumber = 0;
    techCurrentSection = nullptr;
    techInterrupted = false;

    char *fullName = nullptr;
    const char *systemPath = techSystemPath != nullptr ? *techSystemPath : nullptr;
    FILE *file = PathOpen(techName, "r", TECH_SUFFIX, ".", systemPath, &fullName);
    if (file == nullptr) {
        TxError("Could not find file '%s%s' in any of these directories:\n         %s\n",
                techName, TECH_SUFFIX, systemPath != nullptr ? systemPath : "");
        return false;
    }
    StrDup(&techFileName, fullName);

    for (int i = 0; i < techSectionNum; i++)
        techSectionTable[i].ts_read = false;
    int sectionsRead = 0;
    int badSections = 0;
    bool result = true;
    bool skipping = false;

    char line[TECH_LINESIZE];
    char *argv[TECH_MAXWORDS];
    int argc;
    while ((argc = techGetTokens(line, sizeof line, file, argv)) >= 0) {
        if (techLineCut) {
            // Its last word may have been cut into another valid one (ndc
            // into nd): a cut line is never used.
            result = false;
            if (skipping)
                continue;
            if (techCurrentSection != nullptr) {
                badSections |= techCurrentSection->ts_thisSect;
                continue;
            }
            // A section header cut short: what follows is not known.
            techSkipNotice();
            skipping = true;
            continue;
        }
        if (skipping || techCurrentSection != nullptr) {
            if (argc == 1 && strcmp(argv[0], "end") == 0) {
                TechSection *ts = techCurrentSection;
                if (!skipping && ts != nullptr) {
                    sectionsRead |= ts->ts_thisSect;
                    ts->ts_read = true;
                    for (TechClient *tc = ts->ts_clients; tc != nullptr; tc = tc->tc_next)
                        if (tc->tc_final != nullptr)
                            (*tc->tc_final)();
                }
                techCurrentSection = nullptr;
                skipping = false;
            } else if (!skipping) {
                TechSection *ts = techCurrentSection;
                for (TechClient *tc = ts->ts_clients; tc != nullptr; tc = tc->tc_next) {
                    if (tc->tc_proc != nullptr && !(*tc->tc_proc)(ts->ts_name, argc, argv)) {
                        result = false;
                        badSections |= ts->ts_thisSect;
                    }
                }
            }
            continue;
        }

        // Between sections: a section header.
        if (argc != 1) {
            TechError("Bad section header line\n");
            techSkipNotice();
            skipping = true;
            continue;
        }
        TechSection *ts = techFindSection(argv[0]);
        if (ts == nullptr) {
            TechError("Unrecognized section name: %s\n", argv[0]);
            techSkipNotice();
            skipping = true;
            continue;
        }
        // Sections read since depend on what this one defined (the paint
        // tables on the types): reading it again would leave them pointing
        // at what no longer exists.
        int dependents = 0;
        for (int i = 0; i < techSectionNum; i++)
            if ((sectionsRead & techSectionTable[i].ts_thisSect)
                && (techSectionTable[i].ts_prevSects & ts->ts_thisSect))
                dependents |= techSectionTable[i].ts_thisSect;
        if (dependents != 0) {
            TechError("Section %s appears again after sections that depend on it:\n",
                      ts->ts_name);
            for (int i = 0; i < techSectionNum; i++)
                if (dependents & techSectionTable[i].ts_thisSect)
                    TxError("\t\t%s\n", techSectionTable[i].ts_name);
            techSkipNotice();
            result = false;
            skipping = true;
            continue;
        }
        int missing = ts->ts_prevSects & ~sectionsRead;
        if (missing != 0) {
            TechError("Section %s appears too early.\n", ts->ts_name);
            TxError("\tMissing prerequisite sections:\n");
            for (int i = 0; i < techSectionNum; i++)
                if (missing & techSectionTable[i].ts_thisSect)
                    TxError("\t\t%s\n", techSectionTable[i].ts_name);
            techSkipNotice();
            skipping = true;
            continue;
        }
        techCurrentSection = ts;
        for (TechClient *tc = ts->ts_clients; tc != nullptr; tc = tc->tc_next)
            if (tc->tc_init != nullptr)
                (*tc->tc_init)();
    }

    if (techInterrupted) {
        TxError("Reading of %s interrupted.\n", techFileName);
        result = false;
        // The interruption ends with this load: a later reading starts afresh.
        techInterrupted = false;
    }
    if (badSections != 0) {
        TxError("The following sections of %s contained errors:\n", techFileName);
        for (int i = 0; i < techSectionNum; i++)
            if (badSections & techSectionTable[i].ts_thisSect)
                TxError("    %s\n", techSectionTable[i].ts_name);
    }
    for (int i = 0; i < techSectionNum; i++) {
        TechSection *ts = &techSectionTable[i];
        if (!ts->ts_read && !ts->ts_optional) {
            TxError("Section \"%s\" was missing from %s.\n", ts->ts_name, techFileName);
            result = false;
        }
    }
    techCurrentSection = nullptr;
    fclose(file);
    return result;
}
