// commands: the feedback command: feedback areas added over the box,
// cleared, counted, stepped through, explained under the box, and saved as
// a command file that recreates them when it is read back.

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "commands/cmdInt.h"

#include "graphics/graphics.h"
#include "textio/textio.h"
#include "utils/utils.h"

namespace {

// The row number found by Lookup is compared with the FB_ values below, so both must keep the same
// order. The rows are also printed as the help text.
const char *const cmdFeedbackOptions[] = {
    "add text [style]\t\tcreate new feedback area over box",
    "clear\t\t\t\tclear all feedback info",
    "count\t\t\t\tcount # feedback entries",
    "find [nth]\t\t\tput box over next [or nth] entry",
    "help\t\t\t\tprint this message",
    "save file\t\t\tsave feedback areas in file",
    "why\t\t\t\tprint all feedback messages under box",
    nullptr,
};
// Each value is the row number of its option in cmdFeedbackOptions.
enum { FB_ADD, FB_CLEAR, FB_COUNT, FB_FIND, FB_HELP, FB_SAVE, FB_WHY };

// The name stays the first field: LookupStruct is given only the table and the size of a record,
// with nothing to say where in the record the name lies.
struct cmdFeedbackStyle {
    const char *name;
    int style;
};
// Read in both directions: "add" turns a name into a style, and "save" turns a style back into a
// name. The entry with a null name ends both searches.
const cmdFeedbackStyle cmdFeedbackStyles[] = {
    {"dotted", GR_STYLE_DOTTED}, {"medium", GR_STYLE_MEDIUM}, {"outline", GR_STYLE_OUTLINE},
    {"pale", GR_STYLE_PALE},     {"solid", GR_STYLE_SOLID},   {nullptr, 0},
};

// The number of the area "find" showed last: 1 for the first, 0 for none.
int cmdFeedbackLast = 0;

void cmdFeedbackWrongCount()
{
    TxPrintf("Wrong number of arguments for \"feedback\" command.\n");
    TxPrintf("Type \":feedback help\" for help.\n");
}

// The text as a quoted word that the command reader gives back unchanged.
// A newline cannot pass through a command file's line: it is written as a
// continued line, which reads back as the text without it (otherwise the
// rest of the message would be read as a command of its own).
std::string cmdQuoted(const char *text)
{
    // A quote inside the text would end the word early, and a backslash at its end would escape
    // the closing quote, so both get a backslash in front. The text 5" wide is written as "5\"
    // wide".
    std::string out = "\"";
    for (const char *p = text; *p != '\0'; p++) {
        if (*p == '"' || *p == '\\' || *p == '\n') out += '\\';
        out += *p;
    }
    return out + "\"";
}

// Writes two commands per area, "box" and then "feedback add". The order matters on reading back,
// because "add" takes its area from the box. Opening for writing replaces what an existing file
// held.
void cmdFeedbackSave(const char *name)
{
    FILE *f = PathOpen(name, "w", nullptr, ".", nullptr, nullptr);
    if (f == nullptr) {
        TxError("Can't open file %s.\n", name);
        return;
    }
    for (int i = 0; i < DBWFeedbackCount; i++) {
        Rect r;
        CellDef *root;
        int style;
        char *text = DBWFeedbackNth(i, &r, &root, &style);
        // The box command reads its four numbers in the edit cell's
        // coordinates when the window shows the edit cell's root.
        if (root == EditRootDef) {
            // The result goes into a separate rectangle, so the source is not overwritten while it
            // is being transformed.
            Rect edit;
            GeoTransRect(&RootToEditTransform, &r, &edit);
            r = edit;
        }
        fprintf(f, "box %d %d %d %d\n", r.r_xbot, r.r_ybot, r.r_xtop, r.r_ytop);
        fprintf(f, "feedback add %s", cmdQuoted(text).c_str());
        // Finds the name for the area's style number. A style with no name in the table is left
        // out of the line, and "add" then uses pale when the file is read.
        for (const cmdFeedbackStyle *s = cmdFeedbackStyles; s->name != nullptr; s++)
            if (s->style == style) {
                fprintf(f, " %s", s->name);
                break;
            }
        fprintf(f, "\n");
    }
    fclose(f);
}

// Prints each different message once, however many areas under the box carry it. The early return
// for a missing box comes before the hash table is set up, so nothing needs freeing there.
void cmdFeedbackWhy()
{
    Rect box;
    WindowRec *w = DBWGetBoxWindow(&box, nullptr);
    if (w == nullptr) return;
    CellDef *boxRoot = BoxRootDef;
    HashTable printed;
    // String keys compare the text itself and not its address, so equal messages from separate
    // areas share an entry.
    HashInit(&printed, 16, HT_STRINGKEYS);
    for (int i = 0; i < DBWFeedbackCount; i++) {
        Rect r;
        CellDef *root;
        char *text = DBWFeedbackNth(i, &r, &root, nullptr);
        // Coordinates can be compared only within the same root cell, so areas belonging to
        // another root are passed over.
        if (root != boxRoot) continue;
        // The tests are strict, so an area that merely touches the box is not reported. With an
        // area from x = 0 to 10 and a box from 10 to 20, 0 < 20 holds but 10 > 10 does not.
        if (!(r.r_xbot < box.r_xtop && r.r_xtop > box.r_xbot && r.r_ybot < box.r_ytop &&
              r.r_ytop > box.r_ybot))
            continue;
        HashEntry *he = HashFind(&printed, text);
        // A null value means the entry is new. Setting it to 1 marks the message as printed, and
        // later areas with the same text are skipped.
        if (he->h_value != nullptr) continue;
        he->h_value = (ClientData) 1;
        TxPrintf("%s\n", text);
    }
    HashKill(&printed);
}

} // namespace

// Looks the option up and then checks the word count separately in each case, so argv[2] and
// argv[3] are read only where the count allows it.
void CmdFeedback(WindowRec *, TxCommand *cmd)
{
    int argc = cmd->tx_argc;
    char **argv = cmd->tx_argv;
    if (argc == 1) {
        cmdFeedbackWrongCount();
        return;
    }
    int option = Lookup(argv[1], cmdFeedbackOptions);
    if (option < 0) {
        TxError("%s isn't a valid feedback option.  Try one of:\n", argv[1]);
        TxError("    add        find\n");
        TxError("    clear      help\n");
        TxError("    count      save\n");
        TxError("    save\n");
        return;
    }
    switch (option) {
    case FB_ADD: {
        // The message must arrive as a single word, so a text with spaces has to be quoted; the
        // optional fourth word is the style.
        if (argc != 3 && argc != 4) {
            cmdFeedbackWrongCount();
            return;
        }
        int style = GR_STYLE_PALE;
        if (argc == 4) {
            // The record size lets LookupStruct step from name to name, and its result is the
            // index of the matching style.
            int which = LookupStruct(argv[3], cmdFeedbackStyles, (int) sizeof cmdFeedbackStyles[0]);
            if (which < 0) {
                TxError("%s isn't a valid display style.  Try one of:\n", argv[3]);
                TxError("    dotted        pale\n");
                TxError("    medium        solid\n");
                TxError("    outline\n");
                return;
            }
            style = cmdFeedbackStyles[which].style;
        }
        Rect box;
        WindowRec *w = DBWGetBoxWindow(&box, nullptr);
        if (w == nullptr) return;
        // The area is stored under the root cell of the window that shows the box, the cell that
        // "find" and "why" later get back with it.
        DBWFeedbackAdd(&box, argv[2], ((CellUse *) w->w_surface)->cu_def, 1, style);
        return;
    }
    case FB_CLEAR:
        if (argc != 2) {
            cmdFeedbackWrongCount();
            return;
        }
        DBWFeedbackClear();
        // The remembered number would refer to an area that is gone; with 0, the next "find"
        // starts at the first new area.
        cmdFeedbackLast = 0;
        return;
    case FB_COUNT:
        if (argc != 2) {
            cmdFeedbackWrongCount();
            return;
        }
        TxPrintf("There are %d feedback areas.\n", DBWFeedbackCount);
        return;
    case FB_FIND: {
        if (argc > 3) {
            cmdFeedbackWrongCount();
            return;
        }
        // This must come before a number is chosen, since both branches below can fall back to
        // area 1, which does not exist when the list is empty.
        if (DBWFeedbackCount == 0) {
            TxPrintf("There are no feedback areas right now.\n");
            return;
        }
        int n;
        if (argc == 3) {
            // Text that is not a number gives 0 from atoi and so gets the same message as a number
            // out of range. In either case the command goes on and shows area 1.
            n = atoi(argv[2]);
            if (n > DBWFeedbackCount || n <= 0) {
                TxError("Sorry, but only feedback areas 1-%d exist.\n", DBWFeedbackCount);
                n = 1;
            }
        } else {
            // Steps on from the area shown last and wraps round: with 3 areas and number 3 shown
            // last, 4 is too large and becomes 1.
            n = cmdFeedbackLast + 1;
            if (n > DBWFeedbackCount) n = 1;
        }
        Rect r;
        CellDef *root;
        // Users count areas from 1, DBWFeedbackNth from 0.
        char *text = DBWFeedbackNth(n - 1, &r, &root, nullptr);
        // The lower left is placed first and the upper right corner after it, both in the
        // coordinates of the area's own root cell, so that the box ends up covering the area.
        DBWMoveBox(DBW_LOWER_LEFT, &r.r_ll, false, root);
        DBWMoveBoxCorner(DBW_UPPER_RIGHT, &r.r_ur, false, root);
        // Also remembered when a number was given, so a plain "find" after "find 2" goes on to
        // area 3 if there is one.
        cmdFeedbackLast = n;
        TxPrintf("Feedback #%d: %s\n", n, text);
        return;
    }
    case FB_HELP:
        if (argc > 2) {
            cmdFeedbackWrongCount();
            return;
        }
        TxPrintf("Feedback commands have the form \"feedback option\",\n");
        TxPrintf("where option is one of:\n");
        for (int i = 0; cmdFeedbackOptions[i] != nullptr; i++)
            TxPrintf("%s\n", cmdFeedbackOptions[i]);
        return;
    case FB_SAVE:
        if (argc != 3) {
            cmdFeedbackWrongCount();
            return;
        }
        cmdFeedbackSave(argv[2]);
        return;
    case FB_WHY:
        if (argc > 2) {
            cmdFeedbackWrongCount();
            return;
        }
        cmdFeedbackWhy();
        return;
    }
}
