// The "netlist" window client: a menu of buttons for entering and placing
// labels, choosing the netlist and running the common checks; and the
// "netlist" tool, with which nets are built by pointing at subcell
// terminals in layout windows.
#include <cstring>
#include <string>
#include <vector>

#include "netmenu/nmInt.h"

#include "commands/commands.h"
#include "dbwind/dbwind.h"
#include "graphics/graphics.h"
#include "select/select.h"
#include "textio/textio.h"
#include "undo/undo.h"
#include "windows/windows.h"

// Runs the netlist menu and the pointing tool. In the menu a press is turned into surface
// coordinates, matched against a table of button areas and passed to that button's action; a typed
// command is looked up in the command table instead, and both ways end by closing the undo group.
// The label entry keeps a list of texts with one current, whose numbers are parsed anew after each
// change and shown on their own buttons. The tool finds the terminal near the cursor and selects,
// joins or edits nets with it. NMinit must have registered the client and tool first.
WindowRec *NMWindow = nullptr;
// Set once by NMinit, which takes a non-null value as the sign that registration is done.
WindClientRec *NMClientID = nullptr;

// The menu's surface.
static const Rect nmSurfaceArea = {{-4, 110}, {84, 226}};

// Display styles of the menu.
#define NM_STYLE_TEXT 129
// Fills the whole redrawn area before the buttons are painted over it.
#define NM_STYLE_BACKGROUND 143
#define NM_STYLE_PICTURE GR_STYLE_CLEAR
// Used for the outlines, the text on the buttons and the marks of the position button.
#define NM_STYLE_LINES GR_STYLE_CELL

// ---- label entry ----

#define NM_MAX_LABELS 100
// Longest line in characters; the buffers add one for the closing zero.
#define NM_LABEL_LENGTH 200

// Private copies, filled from index 0 without gaps: the first NULL ends the list, and stepping
// through the labels relies on that.
static char *nmLabels[NM_MAX_LABELS];
// Index of the label shown and placed. It is 0 when the list is empty, so nmLabels[nmCurLabel] is
// then NULL.
static int nmCurLabel = 0;
// The numbers found in the current label, -1 for one that isn't there. They are derived from the
// text, so whatever changes the text or the index must call nmSetCurrentLabel.
static int nmNum1 = -1, nmNum2 = -1;
// Twelve bytes hold any 32-bit int in decimal: ten digits, a sign and the closing zero.
static char nmNum1Text[12] = "", nmNum2Text[12] = "";

struct nmButton;
// Gets the button itself, so that one action can serve several buttons, and the pressed point in
// surface coordinates, for actions that depend on where the button was hit.
typedef void (*nmButtonAction)(WindowRec *w, TxCommand *cmd, const nmButton *b, Point *p);

struct nmButton {
    const char *text;           // NULL: a picture, or the text of the rows below
    int style;
    // In surface coordinates, with y upwards; the borders count as inside.
    Rect area;
    nmButtonAction actions[3];  // left, middle, right press
};

// Declared ahead because the button table names these actions before their bodies come.
static void nmEnterLabels(WindowRec *, TxCommand *, const nmButton *, Point *);
static void nmNextLabel(WindowRec *, TxCommand *, const nmButton *, Point *);
static void nmPutLabel(WindowRec *, TxCommand *, const nmButton *, Point *);
static void nmChangePosition(WindowRec *, TxCommand *, const nmButton *, Point *);
static void nmDecrement(WindowRec *, TxCommand *, const nmButton *, Point *);
static void nmIncrement(WindowRec *, TxCommand *, const nmButton *, Point *);
static void nmFind(WindowRec *, TxCommand *, const nmButton *, Point *);
static void nmAskName(WindowRec *, TxCommand *, const nmButton *, Point *);
static void nmEditName(WindowRec *, TxCommand *, const nmButton *, Point *);

// A button that runs a typed command of the client with one word.
template <nmCmdProc proc> void nmRun(WindowRec *w, TxCommand *cmd, const nmButton *, Point *)
{
    (*proc)(w, cmd);
}

// Rows of nmButtons that the code refers to by name; the order must match the table. The buttons
// after NM_NAME need no name, since they have fixed text and just run a command.
enum { NM_LABEL, NM_POSITION, NM_NUM1, NM_NUM2, NM_FIND, NM_NAME, NM_NUM_BUTTONS = 12 };

// The areas don't overlap, so a press reaches one button at most. The two number buttons share
// their actions, which tell them apart by their address in this table.
static const nmButton nmButtons[NM_NUM_BUTTONS] = {
    {nullptr, 146, {{0, 200}, {80, 210}}, {nmEnterLabels, nmNextLabel, nmNextLabel}},
    {nullptr, 169, {{0, 174}, {24, 198}}, {nmPutLabel, nmChangePosition, nmChangePosition}},
    {nullptr, 146, {{42, 188}, {59, 198}}, {nmDecrement, nmIncrement, nmIncrement}},
    {nullptr, 146, {{63, 188}, {80, 198}}, {nmDecrement, nmIncrement, nmIncrement}},
    {"Find", 147, {{42, 174}, {80, 184}}, {nmFind, nmFind, nmFind}},
    {nullptr, 136, {{0, 150}, {80, 160}}, {nmAskName, nmAskName, nmEditName}},
    {"Verify", 139, {{0, 138}, {38, 148}},
     {nmRun<NMCmdVerify>, nmRun<NMCmdVerify>, nmRun<NMCmdVerify>}},
    {"Print", 140, {{42, 138}, {80, 148}},
     {nmRun<NMCmdPrint>, nmRun<NMCmdPrint>, nmRun<NMCmdPrint>}},
    {"Terms", 133, {{0, 126}, {38, 136}},
     {nmRun<NMCmdShowterms>, nmRun<NMCmdShowterms>, nmRun<NMCmdShowterms>}},
    {"Cleanup", 134, {{42, 126}, {80, 136}},
     {nmRun<NMCmdCleanup>, nmRun<NMCmdCleanup>, nmRun<NMCmdCleanup>}},
    {"No Net", 130, {{0, 114}, {38, 124}},
     {nmRun<NMCmdDnet>, nmRun<NMCmdDnet>, nmRun<NMCmdDnet>}},
    {"Show", 144, {{42, 114}, {80, 124}},
     {nmRun<NMCmdShownet>, nmRun<NMCmdShownet>, nmRun<NMCmdShownet>}},
};

// A heading on the menu that takes no presses.
struct nmText {
    const char *text;
    int style;
    Rect area;
};
static const nmText nmTexts[] = {
    {"Label", NM_STYLE_TEXT, {{0, 212}, {80, 222}}},
    {"Netlist", NM_STYLE_TEXT, {{0, 162}, {80, 172}}},
};

// The cross and centre mark of the position button.
static const Rect nmBoxes[] = {
    {{8, 174}, {16, 198}},
    {{0, 182}, {24, 190}},
    {{12, 186}, {12, 186}},
};

// The text a button shows now.
static const char *nmButtonText(int row)
{
    // The rows with changing text are read from the live state, with "" for none. NM_POSITION has
    // no text and gives NULL here, so the redisplay must not ask for it to be drawn.
    switch (row) {
    case NM_LABEL: return nmLabels[nmCurLabel] != nullptr ? nmLabels[nmCurLabel] : "";
    case NM_NUM1: return nmNum1Text;
    case NM_NUM2: return nmNum2Text;
    case NM_NAME: return nmMenuNetlistName != nullptr ? nmMenuNetlistName : "";
    default: return nmButtons[row].text;
    }
}

static void nmRedrawButton(int row)
{
    // Labels and the netlist name can change while no menu is open; then there is nothing to
    // redraw.
    if (NMWindow == nullptr)
        return;
    Rect screen;
    WindSurfaceToScreen(NMWindow, (Rect *) &nmButtons[row].area, &screen);
    WindAreaChanged(NMWindow, &screen);
}

void nmRedrawNameButton()
{
    nmRedrawButton(NM_NAME);
}

// The current label's numbers found again and shown.
static void nmSetCurrentLabel()
{
    const char *label = nmLabels[nmCurLabel];
    // Reset first, so that a label with fewer numbers than the one before doesn't keep an old
    // value.
    nmNum1 = nmNum2 = -1;
    if (label != nullptr)
        NMParseLabelNumbers(label, &nmNum1, &nmNum2);
    // An absent number shows as an empty button: a label with one number fills the first text and
    // leaves the second blank.
    nmNum1Text[0] = nmNum2Text[0] = '\0';
    if (nmNum1 >= 0)
        snprintf(nmNum1Text, sizeof nmNum1Text, "%d", nmNum1);
    if (nmNum2 >= 0)
        snprintf(nmNum2Text, sizeof nmNum2Text, "%d", nmNum2);
    nmRedrawButton(NM_LABEL);
    nmRedrawButton(NM_NUM1);
    nmRedrawButton(NM_NUM2);
}

static bool nmHaveText()
{
    if (nmLabels[nmCurLabel] != nullptr && nmLabels[nmCurLabel][0] != '\0')
        return true;
    TxError("Enter some text first (left-button the label entry).\n");
    return false;
}

// Reads the complete list before touching the old one, so that a blank first line or the end of
// input keeps the old labels.
static void nmEnterLabels(WindowRec *, TxCommand *, const nmButton *, Point *)
{
    TxPrintf("Enter labels, one per line, terminated by a blank line:\n");
    std::vector<std::string> lines;
    char line[NM_LABEL_LENGTH + 1];
    // Reading stops by itself at the hundredth label, without a blank line.
    while (lines.size() < NM_MAX_LABELS) {
        if (TxGetLine(line, sizeof line) == nullptr || line[0] == '\0')
            break;
        lines.emplace_back(line);
    }
    if (lines.empty()) {
        TxPrintf("No new labels given, so I'll keep the old ones.\n");
        return;
    }
    // Goes through the whole array, not just the new lines: after ten labels a list of three must
    // leave entries 3 to 9 NULL, or old labels would follow the new ones.
    for (int i = 0; i < NM_MAX_LABELS; i++) {
        if (nmLabels[i] != nullptr)
            freeZamix(nmLabels[i]);
        nmLabels[i] = i < (int) lines.size() ? StrDup(nullptr, lines[(size_t) i].c_str()) : nullptr;
    }
    nmCurLabel = 0;
    nmSetCurrentLabel();
}

static void nmNextLabel(WindowRec *, TxCommand *, const nmButton *, Point *)
{
    if (nmLabels[nmCurLabel] == nullptr) {
        TxError("Use the left button to enter labels first.\n");
        return;
    }
    nmCurLabel++;
    // The range is tested before the entry is read, as a full list has no NULL behind it. With
    // three labels the index goes 0, 1, 2, 0.
    if (nmCurLabel >= NM_MAX_LABELS || nmLabels[nmCurLabel] == nullptr)
        nmCurLabel = 0;
    nmSetCurrentLabel();
}

// The label before the current one (wrapping to the last); bound to no
// button.
void nmPrevLabel()
{
    if (nmLabels[nmCurLabel] == nullptr) {
        TxError("Use the left button to enter labels first.\n");
        return;
    }
    if (nmCurLabel == 0) {
        // The length isn't stored, so the last label is found by walking up to the entry before
        // the first NULL.
        while (nmCurLabel + 1 < NM_MAX_LABELS && nmLabels[nmCurLabel + 1] != nullptr)
            nmCurLabel++;
    } else {
        nmCurLabel--;
    }
    nmSetCurrentLabel();
}

// Steps one of the two numbers and rebuilds the current label's text from both. A missing number
// or a step below zero is refused before anything changes.
static void nmChangeNumber(const nmButton *b, int step)
{
    int *num = b == &nmButtons[NM_NUM1] ? &nmNum1 : &nmNum2;
    if (*num == -1) {
        TxError("That number doesn't exist!\n");
        return;
    }
    if (step < 0 && *num == 0) {
        TxError("Can't decrement past zero.\n");
        return;
    }
    *num += step;
    // The new text is made from the old label, so it is copied before the old one is freed.
    char *renumbered = StrDup(nullptr, NMRenumberLabel(nmLabels[nmCurLabel], nmNum1, nmNum2));
    freeZamix(nmLabels[nmCurLabel]);
    nmLabels[nmCurLabel] = renumbered;
    // The numbers are read back from the new text, so that the buttons show what the label really
    // says.
    nmSetCurrentLabel();
}

static void nmDecrement(WindowRec *, TxCommand *, const nmButton *b, Point *)
{
    nmChangeNumber(b, -1);
}

static void nmIncrement(WindowRec *, TxCommand *, const nmButton *b, Point *)
{
    nmChangeNumber(b, 1);
}

// The label position picked on the position button: its thirds from left
// to right and bottom to top.
static int nmPickedPosition(const nmButton *b, const Point *p)
{
    static const int positions[3][3] = {
        {GEO_SOUTHWEST, GEO_SOUTH, GEO_SOUTHEAST},
        {GEO_WEST, GEO_CENTER, GEO_EAST},
        {GEO_NORTHWEST, GEO_NORTH, GEO_NORTHEAST},
    };
    const Rect &r = b->area;
    // For the button from (0,174) to (24,198) both thirds are 25 / 3 = 8. So x up to 8 is the left
    // column, 9 to 15 the middle and 16 or more the right; y is split the same way at 182 and 190.
    int tx = (r.r_xtop - r.r_xbot + 1) / 3, ty = (r.r_ytop - r.r_ybot + 1) / 3;
    int col = p->p_x <= r.r_xbot + tx ? 0 : (p->p_x < r.r_xtop - tx ? 1 : 2);
    int row = p->p_y <= r.r_ybot + ty ? 0 : (p->p_y < r.r_ytop - ty ? 1 : 2);
    // The user picks a direction as seen in the window, but a label is stored in its cell's
    // orientation, so the position is turned for a rotated or mirrored edit cell. A press at
    // (4,194) is row 2, column 0, north-west before that turn.
    return GeoTransPos(&RootToEditTransform, positions[row][col]);
}

static void nmPutLabel(WindowRec *, TxCommand *, const nmButton *b, Point *p)
{
    if (nmHaveText())
        CmdLabelProc(nmLabels[nmCurLabel], nmPickedPosition(b, p), -1);
}

static void nmChangePosition(WindowRec *, TxCommand *, const nmButton *b, Point *p)
{
    Rect box;
    // Acts on labels already placed, so it needs a box in the edit cell and not a label text;
    // without the box the press does nothing.
    if (EditCellUse == nullptr || !DBWGetEditBox(&box))
        return;
    DBLabelsSetPosition(EditCellUse->cu_def, &box, nmPickedPosition(b, p));
}

static void nmFind(WindowRec *, TxCommand *, const nmButton *, Point *)
{
    // The current label serves as the pattern, and the search covers all layers.
    if (nmHaveText())
        NMFindLabels(nmLabels[nmCurLabel], &DBAllTypeBits);
}

static void nmAskName(WindowRec *, TxCommand *, const nmButton *, Point *)
{
    TxPrintf("New net list name: ");
    char name[NM_LABEL_LENGTH + 1];
    // A blank answer leaves the current netlist alone; passed on, an empty name would leave none
    // current.
    if (TxGetLine(name, sizeof name) != nullptr && name[0] != '\0')
        NMNewNetlist(name);
}

static void nmEditName(WindowRec *, TxCommand *, const nmButton *, Point *)
{
    if (EditCellUse != nullptr)
        NMNewNetlist(EditCellUse->cu_def->cd_name);
}

// ---- the window ----

bool NMcreate(WindowRec *w, int argc, char *[])
{
    if (argc > 0)
        TxError("Ignoring extra argments for netlist menu creation.\n");
    // The menu's state is kept in single static variables, so a second window is refused, and
    // FALSE tells the window package so.
    if (NMWindow != nullptr) {
        TxError("Sorry, can't have more than one netlist menu at a time.\n");
        return false;
    }
    NMWindow = w;
    WindCaption(w, "NETLIST MENU");
    w->w_frameArea = Rect{{0, 0}, {140, 190}};
    // The scroll flags are cleared and the frame set before WindSetWindowAreas, which works out
    // the window's inner area from both. WindMove then fits the menu's fixed surface into that
    // area.
    w->w_flags &= ~(WIND_SCROLLBARS | WIND_SCROLLABLE);
    WindSetWindowAreas(w);
    WindMove(w, (Rect *) &nmSurfaceArea);
    return true;
}

bool NMdelete(WindowRec *w)
{
    // The pointer is cleared so that later redraw requests for buttons find no window. The
    // highlighted points go with the menu, though the netlist and its selected net stay.
    if (w == NMWindow)
        NMWindow = nullptr;
    NMClearPoints();
    return true;
}

void NMreposition(WindowRec *w, Rect *, bool final)
{
    // The surface is fitted to the new frame when the move is finished, not at each step on the
    // way.
    if (final)
        WindMove(w, (Rect *) &nmSurfaceArea);
}

// TRUE when the rectangles touch or overlap.
static bool nmTouches(const Rect &a, const Rect &b)
{
    return a.r_xbot <= b.r_xtop && b.r_xbot <= a.r_xtop && a.r_ybot <= b.r_ytop
           && b.r_ybot <= a.r_ytop;
}

static void nmDrawText(WindowRec *w, const char *text, int style, const Rect &area)
{
    Rect screen;
    WindSurfaceToScreen(w, (Rect *) &area, &screen);
    Point p = {(screen.r_xbot + screen.r_xtop) / 2, (screen.r_ybot + screen.r_ytop) / 2};
    // One pixel inside the button on each side, so that a long text is cut off before it reaches
    // the outline.
    Rect clip = {{screen.r_xbot + 1, screen.r_ybot + 1}, {screen.r_xtop - 1, screen.r_ytop - 1}};
    GrPutText(text, style, &p, GEO_CENTER, GR_TEXT_MEDIUM, true, &clip, nullptr);
}

// Paints from back to front within the area asked for: background, buttons, headings, then the
// marks of the position button. A button is cleared before it is filled, so a shorter text leaves
// nothing of a longer one behind.
void NMredisplay(WindowRec *w, Rect *area, Rect *clip)
{
    if (NMWindow == nullptr || w != NMWindow)
        return;
    (*GrLockProc)(w, true);
    GrClipTo(clip != nullptr ? clip : &GrScreenRect);
    Rect screen;
    WindSurfaceToScreen(w, area, &screen);
    GrDrawStyledBox(&screen, GR_STYLE_CLEAR);
    GrDrawStyledBox(&screen, NM_STYLE_BACKGROUND);
    for (int row = 0; row < NM_NUM_BUTTONS; row++) {
        const nmButton &b = nmButtons[row];
        // Compared in surface coordinates, before the conversion to the screen, so that a change
        // of one label repaints few of the buttons.
        if (!nmTouches(b.area, *area))
            continue;
        WindSurfaceToScreen(w, (Rect *) &b.area, &screen);
        GrDrawStyledBox(&screen, GR_STYLE_CLEAR);
        GrDrawStyledBox(&screen, b.style);
        GrDrawStyledBox(&screen, NM_STYLE_LINES);
        // The position button gets its picture from nmBoxes below instead of a text.
        if (row != NM_POSITION)
            nmDrawText(w, nmButtonText(row), NM_STYLE_LINES, b.area);
    }
    for (const nmText &t : nmTexts)
        if (nmTouches(t.area, *area))
            nmDrawText(w, t.text, t.style, t.area);
    for (const Rect &r : nmBoxes) {
        if (!nmTouches(r, *area))
            continue;
        WindSurfaceToScreen(w, (Rect *) &r, &screen);
        GrDrawStyledBox(&screen, NM_STYLE_LINES);
    }
    (*GrUnlockProc)(w);
}

static bool nmInside(const Point &p, const Rect &r)
{
    return p.p_x >= r.r_xbot && p.p_x <= r.r_xtop && p.p_y >= r.r_ybot && p.p_y <= r.r_ytop;
}

void NMcommand(WindowRec *w, TxCommand *cmd)
{
    if (cmd->tx_button != TX_NO_BUTTON) {
        // The release of a button is ignored, or each press would act twice.
        if (w != nullptr && cmd->tx_buttonAction == TX_BUTTON_DOWN) {
            Point p;
            WindPointToSurface(w, &cmd->tx_p, &p, nullptr);
            static char empty[1] = "";
            // The menu buttons run the same procedures as typed commands, and those look at the
            // arguments. One empty word makes them act as if typed without any: "Print" prints the
            // current net and "No Net" deletes it.
            cmd->tx_argc = 1;
            cmd->tx_argv[0] = empty;
            int which = cmd->tx_button == TX_LEFT_BUTTON ? 0
                        : cmd->tx_button == TX_MIDDLE_BUTTON ? 1 : 2;
            for (const nmButton &b : nmButtons)
                if (nmInside(p, b.area) && b.actions[which] != nullptr)
                    (*b.actions[which])(w, cmd, &b, &p);
        }
    } else if (cmd->tx_argc > 0) {
        // The row is the index of the procedure. A negative one, for a word not settled on, runs
        // nothing.
        int row = Lookup(cmd->tx_argv[0], nmCommandTable);
        if (row >= 0)
            (*nmCommandProcs[row])(w, cmd);
    }
    // Reached by presses and typed commands alike, so what one of them changed is undone as one
    // step.
    UndoCloseGroup();
}

// ---- the tool ----

static char *nmGetTermNearCursor()
{
    if (nmMenuNetlistName == nullptr || nmMenuNetlistName[0] == '\0') {
        TxError("There's no current netlist;  please select one.\n");
        return nullptr;
    }
    Point p;
    WindowRec *w = DBWGetPoint(&p, nullptr);
    if (w == nullptr)
        return nullptr;
    // Netlist names start at the edit cell, and RootToEditTransform holds for its root, so a
    // window showing another root can't be used.
    if (EditCellUse == nullptr || ((CellUse *) w->w_surface)->cu_def != EditRootDef) {
        TxError("Sorry, but you have to use a window that's being edited.\n");
        return nullptr;
    }
    // The reach is 20 pixels whatever the zoom. Where a pixel is 2 units, d is 40 and the search
    // area runs 40 units out from the cursor on each side.
    Rect screen = {{0, 0}, {20, 0}}, surface;
    WindScreenToSurface(w, &screen, &surface);
    int d = surface.r_xtop - surface.r_xbot;
    Rect rootArea = {{p.p_x - d, p.p_y - d}, {p.p_x + d, p.p_y + d}}, area;
    Point point;
    GeoTransRect(&RootToEditTransform, &rootArea, &area);
    GeoTransPoint(&RootToEditTransform, &p, &point);
    static char name[NM_LABEL_LENGTH + 1];
    if (!DBNearestLabel(EditCellUse, &area, &point, 0, nullptr, name, sizeof name)) {
        TxPrintf("There's no terminal near the cursor.\n");
        return nullptr;
    }
    // Terminals are named "use/label", so a name without a slash is a label of the edit cell
    // itself.
    if (strchr(name, '/') == nullptr) {
        TxPrintf("You can't route to a terminal in the Edit cell!");
        TxPrintf("  Please select one in a subcell.\n");
        return nullptr;
    }
    return name;
}

static void nmShowNetLabels(const char *term)
{
    // A terminal of which no label is found stays in its net; it is just reported.
    for (char *t : nmNetTerms(term))
        if (nmMarkTermLabels(t, true) == 0)
            TxPrintf("%s: not in circuit!\n", t);
}

// A member of term's net other than term, or NULL.
static char *nmOtherMember(const char *term)
{
    for (char *t : nmNetTerms(term))
        if (strcmp(t, term) != 0)
            return t;
    return nullptr;
}

// The terminal near the cursor for a button that works on the selected
// net; FALSE (after the message, when there is no selected net) when
// either is missing.
static bool nmTermAndNet(std::string *term, const char *noNet, bool asError)
{
    // The terminal is looked for first, so its messages come before the one about a missing
    // selection.
    char *found = nmGetTermNearCursor();
    if (found == nullptr)
        return false;
    *term = found;
    if (NMCurrentNet() != nullptr)
        return true;
    if (asError)
        TxError("%s", noNet);
    else
        TxPrintf("%s", noNet);
    return false;
}

static void nmButtonProc(WindowRec *, TxCommand *cmd)
{
    if (cmd->tx_buttonAction != TX_BUTTON_DOWN)
        return;
    switch (cmd->tx_button) {
    case TX_LEFT_BUTTON: {
        char *found = nmGetTermNearCursor();
        std::string t = found != nullptr ? found : "";
        // Naming the terminal twice makes it a net of its own, so that there is a net to select.
        if (found != nullptr && NMTermInList(t.c_str()) == nullptr)
            NMAddTerm(t.c_str(), t.c_str());
        // A press with no terminal near it clears the selection.
        NMSelectNet(found != nullptr ? t.c_str() : nullptr);
        break;
    }
    case TX_MIDDLE_BUTTON: {
        std::string t;
        if (!nmTermAndNet(&t, "Use the left button to select a name first.\n", false))
            return;
        if (NMTermInList(t.c_str()) == nullptr)
            NMAddTerm(t.c_str(), t.c_str());
        // Marked before the join, while the ring of t still holds just the net being merged in;
        // the current net's points are already shown.
        nmShowNetLabels(t.c_str());
        NMJoinNets(t.c_str(), NMCurrentNet());
        TxPrintf("Merging net \"%s\" into current net.\n", t.c_str());
        break;
    }
    case TX_RIGHT_BUTTON: {
        std::string t;
        if (!nmTermAndNet(&t, "Use the left button to select a net first.\n", true))
            return;
        // Decides the toggle: a member of the current net is taken out, and a terminal of another
        // net or of none is put in.
        if (nmTermInNet(t.c_str(), NMCurrentNet())) {
            if (strcmp(t.c_str(), NMCurrentNet()) == 0) {
                // The net keeps its selection through another terminal.
                char *other = nmOtherMember(t.c_str());
                std::string o = other != nullptr ? other : "";
                // The current net is known by one of its terminals. If that one is to leave,
                // another must take its place while both are still in the ring, or the selection
                // would follow the removed terminal.
                NMSelectNet(nullptr);
                if (other != nullptr)
                    NMSelectNet(o.c_str());
            }
            NMUndo(t.c_str(), NMCurrentNet(), NMUE_REMOVE);
            NMDeleteTerm(t.c_str());
            // Done after the selection has moved, because selecting the net again marks the labels
            // of t as well.
            nmMarkTermLabels(t.c_str(), false);
            TxPrintf("Removing \"%s\" from net.\n", t.c_str());
            break;
        }
        if (NMTermInList(t.c_str()) != nullptr) {
            // Found before the removal: afterwards t no longer leads to its old net, and undo
            // needs a member of that net to put t back. A terminal alone in its net is recorded
            // with its own name.
            char *other = nmOtherMember(t.c_str());
            if (other != nullptr) {
                TxPrintf("\"%s\" was already in a net;", t.c_str());
                TxPrintf("  I'm removing it from the old net.\n");
            }
            std::string member = other != nullptr ? other : t;
            NMUndo(t.c_str(), member.c_str(), NMUE_REMOVE);
            NMDeleteTerm(t.c_str());
        }
        NMUndo(t.c_str(), NMCurrentNet(), NMUE_ADD);
        NMAddTerm(t.c_str(), NMCurrentNet());
        nmMarkTermLabels(t.c_str(), true);
        TxPrintf("Adding \"%s\" to net.\n", t.c_str());
        break;
    }
    default: break;
    }
}

// Stands in for a button that does nothing yet; bound to none.
void nmButtonNotDone()
{
    TxError("Sorry, no code has been written for that button yet.\n");
}

// ---- start-up ----

void NMinit()
{
    // A second call would register the client, the highlights and the tool again.
    if (NMClientID != nullptr)
        return;
    // Needs the technology's layer types, so start-up must have loaded the technology by now.
    nmSetLayerTypes();
    // NMCheckWritten is handed over as the exit check, so modified netlists are asked about before
    // the program ends. The command table goes along too, and its rows are the ones NMcommand
    // looks up.
    NMClientID = WindAddClient("netlist", NMcreate, NMdelete, NMredisplay, NMcommand, nullptr,
                               NMCheckWritten, NMreposition, nmCommandTable, nullptr);
    // Two separate highlights, the points of the selected net and the show cell, each redrawn by
    // its own procedure.
    DBWHLAddClient(NMRedrawPoints);
    DBWHLAddClient(nmShowRedisplay);
    DBWAddButtonHandler(
        "netlist", nmButtonProc, 18,
        "You are currently using the \"netlist\" tool.  The button actions are:\n"
        "   left    - select the net containing the terminal nearest the cursor\n"
        "   right   - toggle the terminal nearest the cursor into/out of current net\n"
        "   middle  - join current net and net containing terminal nearest the cursor\n");
    NMUndoInit();
}

void NMReset()
{
    while (nmListHead != nullptr) {
        NMNetlist *nl = nmListHead;
        // Taken out of the list before it is freed, because the link to the next netlist lies in
        // the record itself.
        nmListHead = nl->nnl_next;
        nmFreeNetlist(nl);
    }
    // It pointed into the list just freed.
    nmCurrentNetlist = nullptr;
    if (nmMenuNetlistName != nullptr)
        freeZamix(nmMenuNetlistName);
    nmMenuNetlistName = nullptr;
    nmPointsReset();
    nmShowReset();
    // The window itself is not closed; the module just forgets it, so that NMcreate accepts a new
    // one. NMClientID is left set, which keeps a later NMinit from registering twice.
    NMWindow = nullptr;
    for (char *&l : nmLabels) {
        if (l != nullptr)
            freeZamix(l);
        l = nullptr;
    }
    nmCurLabel = 0;
    nmNum1 = nmNum2 = -1;
    nmNum1Text[0] = nmNum2Text[0] = '\0';
}
