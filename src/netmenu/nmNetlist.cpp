// Netlists in memory: the loaded lists, nets as rings of terminals, reading
// and writing ".net" files, and the questions before changes are lost.
#include <cstring>
#include <string>

#include "netmenu/nmInt.h"

#include "main/main.h"
#include "textio/textio.h"
#include "undo/undo.h"
#include "utils/utils.h"

// Keeps each loaded netlist on the list at nmListHead, with one hash table per netlist from
// terminal name to NMTerm and the terminals of a net linked in a ring. Edits and walks work on
// nmCurrentNetlist, which NMNewNetlist chooses or loads. Edits mark the list modified and pass
// records to NMUndo. The reader builds nets through NMAddTerm, and the writer gets them back
// through NMEnumNets. The MODIFIED flag then decides whether NMCheckWritten, NMWriteAll and
// NMFlushNetlist put a question to the user.
NMNetlist *nmListHead = nullptr;
NMNetlist *nmCurrentNetlist = nullptr;
char *nmMenuNetlistName = nullptr;

#define NM_FILE_EXT ".net"
#define NM_HEADER " Netlist File\n"
// Accepted when reading only; files are always written with NM_HEADER.
#define NM_OLD_HEADER " Net List File\n"
// Lines are read in pieces of this many characters at most.
#define NM_LINE_PIECE 255

// Null covers two cases: no entry at all, and an entry whose terminal was deleted, since deleting
// clears h_value but leaves the entry in the table.
static NMTerm *nmTermOf(HashEntry *he)
{
    return he == nullptr ? nullptr : (NMTerm *) he->h_value;
}

// Needs a current netlist; callers check that first.
static NMTerm *nmLookTerm(const char *name)
{
    return nmTermOf(HashLookOnly(&nmCurrentNetlist->nnl_table, name));
}

// The name is the hash entry's own key, not a copy, so it isn't freed with the terminal and lasts
// until the table is killed. The new terminal is a ring of one, linked to itself, so ring code
// needs no null checks.
static NMTerm *nmNewTerm(HashEntry *he)
{
    NMTerm *t = (NMTerm *) mallocZamix(sizeof(NMTerm));
    t->nterm_name = he->h_key.h_name;
    t->nterm_flags = 0;
    t->nterm_next = t->nterm_prev = t;
    he->h_value = (ClientData) t;
    return t;
}

// Closes the ring behind t and leaves t as a ring of one. On a terminal that is already alone this
// changes nothing.
static void nmUnlink(NMTerm *t)
{
    t->nterm_prev->nterm_next = t->nterm_next;
    t->nterm_next->nterm_prev = t->nterm_prev;
    t->nterm_next = t->nterm_prev = t;
}

// ---- choosing the current netlist ----

static void nmReadNetlist(NMNetlist *nl, FILE *f)
{
    // The extra byte holds the terminating null, so one fgets takes up to 255 characters.
    char line[NM_LINE_PIECE + 1];
    // An empty file or a wrong first line leaves the netlist loaded but without nets. The caller
    // closes the file in either case.
    if (fgets(line, sizeof line, f) == nullptr
        || (strcmp(line, NM_HEADER) != 0 && strcmp(line, NM_OLD_HEADER) != 0)) {
        TxError("%s isn't a legal netlist file.\n", nl->nnl_fileName);
        TxError("Creating new netlist.\n");
        return;
    }
    // Loading isn't an edit, so the NMAddTerm calls below must leave no undo records. NMAddTerm
    // fills nmCurrentNetlist, so nl has to be the current list already.
    UndoDisable();
    char *first = nullptr;      // the net being read, none after a net-ending line
    bool continued = false;     // the last piece did not end its line
    while (fgets(line, sizeof line, f) != nullptr) {
        // Whether this piece continues a line is kept before continued is worked out anew. A name
        // of 255 characters comes as one piece without a newline, then as "\n" alone, which is
        // skipped here.
        bool rest = continued;
        continued = strchr(line, '\n') == nullptr;
        // The newline of a line read in pieces ends that line, not the net:
        // a name of the longest length read back is no net break.
        if (rest && strcmp(line, "\n") == 0)
            continue;
        if (line[0] == '\n' || line[0] == ' ' || line[0] == '\0') {
            first = nullptr;
            continue;
        }
        // Comment lines leave first alone, so a net goes on after them.
        if (line[0] == '#')
            continue;
        char *nl_ = strchr(line, '\n');
        if (nl_ != nullptr)
            *nl_ = '\0';
        if (NMTermInList(line) != nullptr) {
            TxError("Warning: terminal \"%s\" appears in more than one net.\n", line);
            TxError("    Only the last appearance will be used.\n");
        }
        // The first name of a net is added to itself, which makes a ring of one. NMAddTerm returns
        // the table's copy of the name, which stays good when the next fgets overwrites line.
        // Later names go in just before the first, so the ring keeps the order of the file.
        if (first == nullptr)
            first = NMAddTerm(line, line);
        else
            NMAddTerm(line, first);
    }
    UndoEnable();
    // NMAddTerm set the flag for each terminal, yet the list matches what was just read.
    nl->nnl_flags &= ~NMNL_MODIFIED;
}

// Makes name the current netlist. One that is loaded already is used as it stands in memory,
// without reading its file again; otherwise a new one is linked in and filled from its file if one
// is found. A null or empty name leaves no current netlist.
void NMNewNetlist(const char *name)
{
    // The name may be the menu's own, which is replaced below.
    std::string wanted = name != nullptr ? name : "";
    // Recorded before the old menu name is replaced, since the record needs both names.
    NMUndo(name, nmMenuNetlistName, NMUE_NETLIST);
    StrDup(&nmMenuNetlistName, name != nullptr ? wanted.c_str() : nullptr);
    nmRedrawNameButton();
    // The selection points into the old netlist's table, so it is dropped before the current
    // netlist changes.
    NMSelectNet(nullptr);

    if (wanted.empty()) {
        nmCurrentNetlist = nullptr;
        return;
    }
    for (NMNetlist *nl = nmListHead; nl != nullptr; nl = nl->nnl_next) {
        if (strcmp(nl->nnl_name, wanted.c_str()) == 0) {
            nmCurrentNetlist = nl;
            return;
        }
    }

    NMNetlist *nl = (NMNetlist *) mallocZamix(sizeof(NMNetlist));
    nl->nnl_name = StrDup(nullptr, wanted.c_str());
    nl->nnl_fileName = nullptr;
    HashInit(&nl->nnl_table, 32, HT_STRINGKEYS);
    nl->nnl_flags = 0;
    // Linked in and made current before reading, because the reader adds terminals through
    // nmCurrentNetlist. It stays loaded even when no file is found.
    nl->nnl_next = nmListHead;
    nmListHead = nl;
    nmCurrentNetlist = nl;

    char *realName = nullptr;
    FILE *f = PathOpen(wanted.c_str(), "r", NM_FILE_EXT, MainCellPath, MainCellLibraryPath,
                       &realName);
    if (f == nullptr) {
        TxError("Netlist file %s.net couldn't be found.\n", wanted.c_str());
        TxError("Creating new netlist.\n");
        // Gives a later NMWriteNetlist(nullptr) a file to write: for the name "chip" it is
        // "chip.net".
        nl->nnl_fileName = StrDup(nullptr, (wanted + NM_FILE_EXT).c_str());
        return;
    }
    nl->nnl_fileName = StrDup(nullptr, realName);
    nmReadNetlist(nl, f);
    fclose(f);
}

const char *NMNetlistName()
{
    return nmCurrentNetlist != nullptr ? nmCurrentNetlist->nnl_name : nullptr;
}

bool NMHasList()
{
    return nmCurrentNetlist != nullptr;
}

// ---- terminals and nets ----

char *NMTermInList(const char *name)
{
    if (nmCurrentNetlist == nullptr || name == nullptr)
        return nullptr;
    NMTerm *t = nmLookTerm(name);
    return t != nullptr ? t->nterm_name : nullptr;
}

// Puts term in the net of other, taking it out of its old net first, and creates either one if it
// is missing. With term equal to other, a new name becomes a net of its own. Returns the table's
// copy of other, or null when an argument or the current netlist is missing.
char *NMAddTerm(const char *term, const char *other)
{
    if (nmCurrentNetlist == nullptr || term == nullptr || other == nullptr)
        return nullptr;
    nmCurrentNetlist->nnl_flags |= NMNL_MODIFIED;
    HashEntry *he = HashFind(&nmCurrentNetlist->nnl_table, term);
    NMTerm *t = nmTermOf(he);
    if (t != nullptr) {
        // The record names a ring neighbour, from which the old net can be found again. It must be
        // made before the unlink, after which t's only neighbour is itself.
        NMUndo(term, t->nterm_prev->nterm_name, NMUE_REMOVE);
        nmUnlink(t);
    } else {
        t = nmNewTerm(he);
    }

    HashEntry *ho = HashFind(&nmCurrentNetlist->nnl_table, other);
    NMTerm *o = nmTermOf(ho);
    if (o == nullptr) {
        // Its net comes into being here: undo must take it away again.
        o = nmNewTerm(ho);
        NMUndo(other, other, NMUE_ADD);
    }
    // Inserts t just before o, at the end of the ring as seen from o: with o = a in the ring a b,
    // adding c gives a b c. When both are the same terminal there is nothing to link.
    if (o != t) {
        t->nterm_next = o;
        t->nterm_prev = o->nterm_prev;
        o->nterm_prev->nterm_next = t;
        o->nterm_prev = t;
    }
    NMUndo(term, other, NMUE_ADD);
    return o->nterm_name;
}

void NMDeleteTerm(const char *term)
{
    if (nmCurrentNetlist == nullptr || term == nullptr)
        return;
    HashEntry *he = HashLookOnly(&nmCurrentNetlist->nnl_table, term);
    NMTerm *t = nmTermOf(he);
    if (t == nullptr)
        return;
    nmCurrentNetlist->nnl_flags |= NMNL_MODIFIED;
    // The entry stays with a null value, so walks over the table have to skip such entries. The
    // name lives in the entry and isn't freed with t.
    he->h_value = nullptr;
    NMUndo(term, t->nterm_next->nterm_name, NMUE_REMOVE);
    nmUnlink(t);
    freeZamix(t);
}

// Merges the net of term2 into that of term1. Nothing is joined when either name has no terminal
// or both are in one net already.
void NMJoinNets(const char *term1, const char *term2)
{
    if (nmCurrentNetlist == nullptr || term1 == nullptr || term2 == nullptr)
        return;
    NMTerm *t1 = nmTermOf(HashFind(&nmCurrentNetlist->nnl_table, term1));
    NMTerm *t2 = nmTermOf(HashFind(&nmCurrentNetlist->nnl_table, term2));
    if (t1 == nullptr || t2 == nullptr)
        return;
    nmCurrentNetlist->nnl_flags |= NMNL_MODIFIED;
    // Two terminals of one ring must not reach the splice below, which would cut it in two: in a b
    // c d, joining a and c would leave a b and c d.
    NMTerm *p = t1;
    do {
        if (p == t2)
            return;
        p = p->nterm_next;
    } while (p != t1);

    // Each terminal of the second net is recorded as leaving t2's net and entering t1's. Stepping
    // before recording puts t2 itself last.
    p = t2;
    do {
        p = p->nterm_next;
        NMUndo(p->nterm_name, t2->nterm_name, NMUE_REMOVE);
        NMUndo(p->nterm_name, t1->nterm_name, NMUE_ADD);
    } while (p != t2);

    // Both tails are saved first, as the links to them are overwritten. Rings a1 a2 and b1 b2,
    // joined at a1 and b1, become a1 a2 b1 b2.
    NMTerm *last1 = t1->nterm_prev, *last2 = t2->nterm_prev;
    last1->nterm_next = t2;
    t2->nterm_prev = last1;
    last2->nterm_next = t1;
    t1->nterm_prev = last2;
}

void NMDeleteNet(const char *term)
{
    if (nmCurrentNetlist == nullptr || term == nullptr)
        return;
    NMTerm *t = nmLookTerm(term);
    if (t == nullptr)
        return;
    nmCurrentNetlist->nnl_flags |= NMNL_MODIFIED;
    // Starts after t and ends with it, because each undo record reads t's name. The next link and
    // the end test are taken before p is freed.
    NMTerm *p = t->nterm_next;
    for (;;) {
        NMTerm *next = p->nterm_next;
        bool last = p == t;
        NMUndo(p->nterm_name, t->nterm_name, NMUE_REMOVE);
        HashLookOnly(&nmCurrentNetlist->nnl_table, p->nterm_name)->h_value = nullptr;
        freeZamix(p);
        if (last)
            break;
        p = next;
    }
}

// ---- walking the nets ----

bool NMEnumNets(NMEnumNetProc proc, ClientData cdata)
{
    if (nmCurrentNetlist == nullptr)
        return false;
    HashTable *table = &nmCurrentNetlist->nnl_table;
    bool stopped = false;
    HashSearch hs;
    HashStartSearch(&hs);
    for (HashEntry *he; !stopped && (he = HashNext(table, &hs)) != nullptr;) {
        NMTerm *t = nmTermOf(he);
        // Skips emptied entries and terminals already reported with their net, so each ring is
        // walked once, from whichever member the table yields first.
        if (t == nullptr || (t->nterm_flags & NMTERM_VISITED))
            continue;
        t->nterm_flags |= NMTERM_VISITED;
        if ((*proc)(t->nterm_name, true, cdata)) {
            stopped = true;
            break;
        }
        for (NMTerm *p = t->nterm_next; p != t; p = p->nterm_next) {
            p->nterm_flags |= NMTERM_VISITED;
            if ((*proc)(p->nterm_name, false, cdata)) {
                stopped = true;
                break;
            }
        }
    }
    // The marks are cleared after an early stop too; any left behind would hide nets from the next
    // walk.
    HashStartSearch(&hs);
    for (HashEntry *he; (he = HashNext(table, &hs)) != nullptr;)
        if (NMTerm *t = nmTermOf(he))
            t->nterm_flags &= ~NMTERM_VISITED;
    return stopped;
}

// Walks the ring once, starting at term itself. The next link is read after proc returns, so proc
// must not free the terminal it is given.
bool NMEnumTerms(const char *term, NMEnumTermProc proc, ClientData cdata)
{
    if (nmCurrentNetlist == nullptr || term == nullptr)
        return false;
    NMTerm *t = nmLookTerm(term);
    if (t == nullptr)
        return false;
    NMTerm *p = t;
    do {
        if ((*proc)(p->nterm_name, cdata))
            return true;
        p = p->nterm_next;
    } while (p != t);
    return false;
}

static int nmCollectFunc(char *name, bool first, ClientData cdata)
{
    auto *nets = (std::vector<std::vector<char *>> *) cdata;
    // NMEnumNets opens each net with first set, so there is a last vector to push to.
    if (first)
        nets->emplace_back();
    nets->back().push_back(name);
    return 0;
}

// A snapshot of the nets, which lets a caller change the netlist while going through them. The
// names still belong to the netlist's table.
std::vector<std::vector<char *>> nmCollectNets()
{
    std::vector<std::vector<char *>> nets;
    NMEnumNets(nmCollectFunc, (ClientData) &nets);
    return nets;
}

static int nmRingFunc(char *name, ClientData cdata)
{
    ((std::vector<char *> *) cdata)->push_back(name);
    return 0;
}

// Lists the net from term onwards, or nothing if term isn't in the current netlist.
std::vector<char *> nmNetTerms(const char *term)
{
    std::vector<char *> ring;
    NMEnumTerms(term, nmRingFunc, (ClientData) &ring);
    return ring;
}

bool nmTermInNet(const char *term, const char *net)
{
    for (char *t : nmNetTerms(net))
        if (strcmp(t, term) == 0)
            return true;
    return false;
}

// Doesn't take nl off the list at nmListHead or reset nmCurrentNetlist; the caller does both
// first.
void nmFreeNetlist(NMNetlist *nl)
{
    HashSearch hs;
    HashStartSearch(&hs);
    for (HashEntry *he; (he = HashNext(&nl->nnl_table, &hs)) != nullptr;)
        if (he->h_value != nullptr)
            freeZamix(he->h_value);
    HashKill(&nl->nnl_table);
    freeZamix(nl->nnl_name);
    freeZamix(nl->nnl_fileName);
    freeZamix(nl);
}

// ---- writing ----

static int nmWriteFunc(char *name, bool first, ClientData cdata)
{
    FILE *f = (FILE *) cdata;
    if (first)
        fputs("\n", f);
    fprintf(f, "%s\n", name);
    return 0;
}

// An answer read for a question (none at the end of input).
static bool nmAnswer(char *buf, int size)
{
    return TxGetLine(buf, size) != nullptr;
}

// With a name, writes to name plus ".net" and asks before replacing a file; with null, writes to
// the list's own file without asking.
void NMWriteNetlist(const char *name)
{
    if (nmCurrentNetlist == nullptr) {
        TxError("There isn't a current net list to write.\n");
        return;
    }
    std::string file;
    if (name != nullptr) {
        file = std::string(name) + NM_FILE_EXT;
        FILE *old = fopen(file.c_str(), "r");
        if (old != nullptr) {
            fclose(old);
            TxPrintf("Net list file %s already exists.", file.c_str());
            TxPrintf("  Should I overwrite it? [no] ");
            char answer[51];
            // Only "y" or "yes" in full overwrites; the end of input counts as a no.
            if (!nmAnswer(answer, sizeof answer)
                || (strcmp(answer, "y") != 0 && strcmp(answer, "yes") != 0))
                return;
        }
    } else {
        file = nmCurrentNetlist->nnl_fileName;
    }

    FILE *f = fopen(file.c_str(), "w");
    if (f == nullptr) {
        TxError("Couldn't write file %s.\n", file.c_str());
        return;
    }
    fputs(NM_HEADER, f);
    NMEnumNets(nmWriteFunc, (ClientData) f);
    // A write that fails on the way (a full disk) must not pass for saved.
    bool failed = ferror(f) != 0;
    // Buffered text may reach the disk only at fclose, so its result counts too. It comes first in
    // the test so that the file is closed even after an earlier error.
    if (fclose(f) != 0 || failed) {
        TxError("Couldn't write file %s.\n", file.c_str());
        return;
    }
    // A copy written under another name leaves the list modified, because its own file still lacks
    // the changes.
    if (file == nmCurrentNetlist->nnl_fileName)
        nmCurrentNetlist->nnl_flags &= ~NMNL_MODIFIED;
}

// ---- before changes are lost ----

bool NMCheckWritten()
{
    int count = 0;
    NMNetlist *one = nullptr;
    for (NMNetlist *nl = nmListHead; nl != nullptr; nl = nl->nnl_next) {
        if (nl->nnl_flags & NMNL_MODIFIED) {
            count++;
            one = nl;
        }
    }
    if (count == 0)
        return true;
    static const char *const answers[] = {"no", "yes", nullptr};
    for (;;) {
        if (count == 1)
            TxPrintf("Net-list \"%s\" has been modified.", one->nnl_name);
        else
            TxPrintf("%d netlists have been modified.", count);
        TxPrintf("  Do you want to lose the changes? [no] ");
        char answer[13];
        if (!nmAnswer(answer, sizeof answer) || answer[0] == '\0')
            return false;
        // Lookup's result is used as an index into answers, so 1 is "yes"; a negative one asks
        // again.
        int which = Lookup(answer, answers);
        if (which >= 0)
            return which == 1;
    }
}

void NMWriteAll()
{
    static const char *const answers[] = {"write", "skip", "abort", nullptr};
    NMNetlist *saved = nmCurrentNetlist;
    // The answer used when input ends: the last one given, or 0, "write", if there was none. That
    // also keeps the question loop from running forever.
    int previous = 0;
    for (NMNetlist *nl = nmListHead; nl != nullptr; nl = nl->nnl_next) {
        if (!(nl->nnl_flags & NMNL_MODIFIED))
            continue;
        int which;
        for (;;) {
            TxPrintf("%s: write, skip, or abort command? [write] ", nl->nnl_name);
            char answer[11];
            if (!nmAnswer(answer, sizeof answer))
                which = previous;
            else if (answer[0] == '\0')
                which = 0;
            else
                which = Lookup(answer, answers);
            if (which >= 0)
                break;
        }
        previous = which;
        if (which == 2)
            break;
        if (which == 0) {
            // NMWriteNetlist writes the current netlist, so each list is made current in turn and
            // the user's own is put back at the end.
            nmCurrentNetlist = nl;
            NMWriteNetlist(nullptr);
        }
    }
    nmCurrentNetlist = saved;
}

void NMFlushNetlist(const char *name)
{
    if (name == nullptr)
        return;
    std::string wanted = name;  // may be the netlist's own name, freed below
    // Follows the link rather than the node, so taking out the head works like taking out any
    // other list.
    NMNetlist **link = &nmListHead;
    while (*link != nullptr && strcmp((*link)->nnl_name, wanted.c_str()) != 0)
        link = &(*link)->nnl_next;
    NMNetlist *nl = *link;
    if (nl == nullptr) {
        TxError("Netlist \"%s\" isn't currently loaded.\n", wanted.c_str());
        return;
    }
    if (nl->nnl_flags & NMNL_MODIFIED) {
        for (;;) {
            TxPrintf("Really throw away all changes made ");
            TxPrintf("to netlist \"%s\"? [no] ", wanted.c_str());
            char answer[11];
            if (!nmAnswer(answer, sizeof answer) || answer[0] == '\0'
                || strcmp(answer, "no") == 0)
                return;
            if (strcmp(answer, "yes") == 0)
                break;
        }
        // Undo records may refer to the changes being thrown away, so they go as well.
        UndoFlush();
    }

    bool wasCurrent = nl == nmCurrentNetlist;
    if (wasCurrent) {
        // The selection names terminals of the table freed below.
        UndoDisable();
        NMSelectNet(nullptr);
        UndoEnable();
        nmCurrentNetlist = nullptr;
    }
    *link = nl->nnl_next;
    nmFreeNetlist(nl);
    // The list is no longer linked in, so this finds nothing in memory and reads the file afresh.
    if (wasCurrent)
        NMNewNetlist(wanted.c_str());
}
