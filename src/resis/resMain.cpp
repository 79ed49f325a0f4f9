// The extresist command's engine: the full run over the nets of the box's
// cell and the inspection of the one net at the box.  Each net of the
// netlist is weighed against what drives it; the nets whose wiring
// resistance matters are built from the layout, simplified and written.
// A net's output is held until its network has passed the check: a net
// that cannot be found or whose network is inconsistent is reported and
// skipped, and nothing is written for it; an internal error also ends the
// run.

#include <unistd.h>

#include <algorithm>
#include <cfloat>
#include <climits>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "resis/resInt.h"
#include "commands/commands.h"
#include "dbwind/dbwind.h"
#include "signals/signals.h"
#include "textio/textio.h"
#include "undo/undo.h"

// Runs the resistance extraction: ResFullRun reads the netlist and node files, passes the nets to
// ResRunAllNets and frees the input, while ResBoxNet builds and lists the one net at the box.
// ResRunAllNets finds the lowest driver resistance of a net, turns it into limits through the
// tolerances, builds and simplifies the network, and lets the buffered output through after the
// check. The network lists and ResNetParams are global and hold one net at a time, so a net's
// records are freed before the next is built. ResInit registers the two entry points.
static bool resIsSupply(const char *name)
{
    static const char *const four[] = {"Vdd!", "VDD!", "vdd!", "Gnd!", "gnd!", "GND!"};
    static const char *const three[] = {"Vdd", "VDD", "vdd", "Gnd", "gnd", "GND"};
    size_t n = strlen(name);
    if (n >= 4)
        for (const char *s : four)
            if (strcmp(name + n - 4, s) == 0)
                return true;
    if (n >= 3)
        for (const char *s : three)
            if (strcmp(name + n - 3, s) == 0)
                return true;
    return false;
}

// The other source/drain net of a terminal entry's transistor.
static ResSimNode *resOtherTerminal(const ResSimTermRef *ref)
{
    return ref->terminal == RES_TERM_SOURCE ? ref->transistor->drain : ref->transistor->source;
}

// Puts the source and drain entries first, with parallel transistors side by side, and the gate
// entries last. The driver search in ResRunAllNets depends on both: it compares neighbours only
// and stops at the first gate.
void resSortTerminals(ResSimTermRef **list)
{
    std::vector<ResSimTermRef *> gates, rest;
    for (ResSimTermRef *r = *list; r != nullptr; r = r->next)
        (r->terminal == RES_TERM_GATE ? gates : rest).push_back(r);
    // The addresses serve only to bring equal pairs together; their order has no meaning.
    auto key = [](const ResSimTermRef *r) {
        return std::make_pair((uintptr_t)r->transistor->gate, (uintptr_t)resOtherTerminal(r));
    };
    std::stable_sort(rest.begin(), rest.end(),
                     [&](const ResSimTermRef *a, const ResSimTermRef *b) { return key(a) < key(b); });
    ResSimTermRef **link = list;
    for (ResSimTermRef *r : rest) {
        *link = r;
        link = &r->next;
    }
    // Gate entries go back in reverse order. Testing before the decrement keeps the unsigned index
    // from wrapping, also when there are none.
    for (size_t i = gates.size(); i-- > 0;) {
        *link = gates[i];
        link = &gates[i]->next;
    }
    *link = nullptr;
}

// Source and drain are interchangeable, so a swapped pair counts as parallel too.
static bool resParallel(const ResSimTransistor *a, const ResSimTransistor *b)
{
    return a->gate == b->gate
           && ((a->source == b->source && a->drain == b->drain)
               || (a->source == b->drain && a->drain == b->source));
}

// What a netlist transistor was before its terminals got output names, so
// that a net whose output is dropped takes nothing of it along.
namespace {
struct ResSavedTransistor {
    ResSimTransistor *t;
    ResSimNode *gate, *source, *drain;
    int status;
    ResTransistor *layout;
};
}

// A transistor with two terminals on the net is saved twice, with equal values, because nothing
// changes during the walk.
static void resSaveTransistors(ResSimNode *net, std::vector<ResSavedTransistor> *saved)
{
    saved->clear();
    for (ResSimTermRef *ref = net->terminals; ref != nullptr; ref = ref->next) {
        ResSimTransistor *t = ref->transistor;
        saved->push_back({t, t->gate, t->source, t->drain, t->status, t->layoutTransistor});
    }
}

static void resRestoreTransistors(const std::vector<ResSavedTransistor> &saved)
{
    for (size_t i = saved.size(); i-- > 0;) {
        const ResSavedTransistor &s = saved[i];
        ResSimTransistor *t = s.t;
        // A layout record attached since the save loses its owner here, before the pointer to it
        // is overwritten. On a second entry for the same transistor the pointers already agree and
        // nothing happens.
        if (t->layoutTransistor != s.layout && t->layoutTransistor != nullptr)
            t->layoutTransistor->status &= ~RES_TRANS_OWNED;
        t->gate = s.gate;
        t->source = s.source;
        t->drain = s.drain;
        t->status = s.status;
        t->layoutTransistor = s.layout;
    }
}

// The output of one net, held until it is known to be sound.
namespace {
// The writers print to an ordinary stream that collects in memory; finish copies the text to the
// real file, or drops it when given null.
struct ResHeld {
    char *text = nullptr;
    size_t size = 0;
    FILE *f = nullptr;

    FILE *open(bool wanted)
    {
        f = wanted ? open_memstream(&text, &size) : nullptr;
        return f;
    }
    void finish(FILE *out)
    {
        if (f == nullptr)
            return;
        // The buffer and its size are only settled once the stream is flushed or closed, so this
        // comes before they are read. The buffer is then the caller's to free.
        fclose(f);
        f = nullptr;
        if (out != nullptr && size > 0)
            fwrite(text, 1, size, out);
        free(text);
        text = nullptr;
        size = 0;
    }
};
}

static FILE *resOpenOutput(const char *cell, const char *ext)
{
    std::string name = std::string(cell) + ext;
    return PathOpen(name.c_str(), "w", nullptr, ".", nullptr, nullptr);
}

// A patch cut short could kill nodes it never adds again: a file that was
// not written whole is removed.
static void resCloseOutput(FILE *f, const char *cell, const char *ext)
{
    if (f == nullptr)
        return;
    // Flushing brings out errors still waiting in the buffer, such as a full disk, and ferror
    // catches earlier failed writes. The file is closed in either case.
    bool ok = fflush(f) == 0 && !ferror(f);
    if (fclose(f) != 0)
        ok = false;
    if (ok)
        return;
    std::string name = std::string(cell) + ext;
    unlink(name.c_str());
    TxError("I/O error in writing file %s; it was removed.\n", name.c_str());
}

// Takes the nets in list order and sorts them out by cheap tests first, so that the layout is
// touched only for nets that pass name, status, driver and resistance.
void ResRunAllNets(double tol, double rctol, const char *cell)
{
    FILE *extFile = nullptr, *lumpFile = nullptr;
    if (ResOptions & RES_OPT_EXTOUT) {
        extFile = resOpenOutput(cell, ".res.ext");
        if (extFile == nullptr) {
            TxError("Couldn't open output file\n");
            return;
        }
    }
    if (ResOptions & RES_OPT_LUMPED) {
        lumpFile = resOpenOutput(cell, ".res.lump");
        if (lumpFile == nullptr) {
            TxError("Couldn't open output file\n");
            if (extFile != nullptr)
                fclose(extFile);
            return;
        }
    }
    int nets = 0, extracted = 0, written = 0;
    std::vector<ResSavedTransistor> saved;
    for (ResSimNode *net = ResSimNodeList; net != nullptr; net = net->next) {
        if (SigInterruptPending)
            break;
        ResNetName = net->name;
        int status = net->status;
        // Supplies are known by the end of their name, so "top/Vdd!" is one as well; only a force
        // mark brings them in.
        if (resIsSupply(net->name) && !(status & RES_SIM_FORCE))
            continue;
        // The option for all nets overrides the skip mark but not an alias, whose data belongs to
        // the net it forwards to.
        if ((status & RES_SIM_ALIAS) || ((status & RES_SIM_SKIP) && !(ResOptions & RES_OPT_ALL)))
            continue;
        nets++;
        resSortTerminals(&net->terminals);

        ResNetParamsRec &p = ResNetParams;
        // FLT_MAX stands for no driver found.
        float m = FLT_MAX;
        p.drivePoint = nullptr;
        p.flags = 0;
        p.capacitance = net->capacitance;
        p.startType = net->driveType;
        for (ResSimTermRef *ref = net->terminals; ref != nullptr && ref->terminal != RES_TERM_GATE;
             ref = ref->next) {
            ResSimTransistor *t = ref->transistor;
            float r = t->resistance;
            // Neighbours on the same three nets combine as parallel resistors: 3000 and 6000 ohms
            // give 3000 * 6000 / 9000 = 2000. A zero makes the result zero, which also avoids
            // dividing 0 by 0.
            while (ref->next != nullptr && resParallel(ref->next->transistor, t)) {
                float s = ref->next->transistor->resistance;
                r = (r == 0 || s == 0) ? 0 : r * s / (r + s);
                ref = ref->next;
                t = ref->transistor;
            }
            // The strongest driver sets the start point, taken from the last transistor of its
            // parallel group.
            if (m > r) {
                m = r;
                p.drivePoint = &t->location;
                p.startType = t->tileType;
            }
        }
        // A force or drive mark replaces the resistance found above by the stated minimum, or by 0
        // without one. Only a drive mark also replaces the start point.
        if (status & (RES_SIM_FORCE | RES_SIM_DRIVE)) {
            m = (status & RES_SIM_MINRES) ? net->minResistance : 0;
            if (status & RES_SIM_DRIVE) {
                p.drivePoint = &net->drivePoint;
                p.startType = net->driveType;
                p.flags |= RES_NET_DRIVEPOINT;
            }
        }
        if (p.drivePoint == nullptr && (status & RES_SIM_FORCE))
            TxError("Node %s has force label but no drive point or driving transistor\n",
                    net->name);
        if (p.drivePoint == nullptr || m == FLT_MAX)
            continue;
        // Whole ohms become milliohms: 2000.7 gives 2000000. The product is formed in double and
        // clamped before the cast, as 2147484 ohms and more would not fit an int.
        double whole = std::trunc((double)m) * 1000.0;
        p.driverResistance = whole >= (double)INT_MAX ? INT_MAX : (whole <= 0 ? 0 : (int)whole);
        double limit = 0, rcLimit = 0;
        // A driver of 2000 ohms with a tolerance of 10 gives a limit of 200 ohms. If either
        // tolerance is zero, both limits stay 0.
        if (tol != 0 && rctol != 0) {
            limit = m / tol;
            rcLimit = m / rctol;
        }
        if (!(net->resistance > limit || (status & RES_SIM_FORCE) || (ResOptions & RES_OPT_ALL)))
            continue;
        extracted++;
        // The location is where the build starts, so the net cannot go on without it, though it
        // already counts as extracted.
        if (!(status & RES_SIM_LOCATED)) {
            TxError("Node %s is not in the %s.nodes file\n", net->name, cell);
            continue;
        }

        ResDrivePoint dp = {nullptr, net->location.p_x, net->location.p_y, net->tileType};
        // Cleared for each net, so that findings on an earlier one do not condemn this one.
        resNetBotched = false;
        resCheckFindings = 0;
        ResHeld heldExt, heldLump;
        // The writers print through these globals; pointing them at the buffers is what holds the
        // output back.
        ResExtFile = heldExt.open(extFile != nullptr);
        ResLumpFile = heldLump.open(lumpFile != nullptr);
        bool good = false;
        int w = 0;
        resSaveTransistors(net, &saved);
        if (ResBuildNetNetwork(&dp, &p) != 0) {
            TxError("Error in extracting node %s\n", net->name);
        } else {
            ResSimplifyNet(limit, rctol, &p);
            if (ResOptions & RES_OPT_LUMPED)
                ResPrintLumped(net);
            // The path resistance of the built network decides now. A net below both limits writes
            // no resistors and adds 0 to the output count.
            if (p.maxPathResistance >= limit || p.maxPathResistance >= rcLimit
                || (ResOptions & RES_OPT_ALL)) {
                resTerminalNameCount = 0;
                w = ResWriteExtFile(net, tol, rctol);
            }
            if (ResOptions & RES_OPT_STATS)
                ResPrintStats(1, net->name);
            // The check may follow the writing because the text is still in memory, but it needs
            // the lists and so must come before they are freed.
            ResCheckNetwork(net->name, ResResistorList, ResDoneNodeList, ResTransistorList);
            good = !resNetBotched && resCheckFindings == 0;
            if (!good)
                TxError("Nothing written for node %s: its resistor network is inconsistent\n",
                        net->name);
        }
        // Must precede ResFreeNetRecords, as it still touches the layout records of this net.
        if (!good)
            resRestoreTransistors(saved);
        heldExt.finish(good ? extFile : nullptr);
        heldLump.finish(good ? lumpFile : nullptr);
        ResExtFile = ResLumpFile = nullptr;
        if (good)
            written += w;
        ResFreeNetRecords();
        // A failed build or a check finding without an internal error costs only this net.
        if (resNetBotched) {
            // An internal error ends the run: what it broke once it may
            // break again, and every net so far is written already.
            TxError("Resistance extraction stopped after node %s.\n", ResNetName);
            break;
        }
    }
    // Written once after the loop, when the terminals have their final names from all the nets; an
    // interrupted run gets this part too.
    if (extFile != nullptr)
        ResPrintFets(extFile, ResSimTransistorList);
    if (nets > 0)
        TxError("Total Nets: %d\nNets extracted: %d (%f)\nNets output: %d (%f)\n", nets, extracted,
                (double)extracted / nets, written, (double)written / nets);
    else
        TxError("Total Nodes: %d\n", 0);
    resCloseOutput(extFile, cell, ".res.ext");
    resCloseOutput(lumpFile, cell, ".res.lump");
}

// Walks the list to free the nets, since each net made by ResGetSimNode is on it. The heads end up
// null, so nothing points at freed records.
void resFreeInput()
{
    for (ResSimNode *n = ResSimNodeList; n != nullptr;) {
        ResSimNode *next = n->next;
        for (ResSimTermRef *r = n->terminals; r != nullptr;) {
            ResSimTermRef *rn = r->next;
            freeZamix(r);
            r = rn;
        }
        freeZamix(n);
        n = next;
    }
    ResSimNodeList = nullptr;
    HashKill(&ResSimNodeTable);
    while (ResSimTransistorList != nullptr) {
        ResSimTransistor *t = ResSimTransistorList;
        ResSimTransistorList = t->next;
        resFreeSimTransistor(t);
    }
    resFreeKeptNames();
}

void ResFullRun()
{
    if (ExtCurStyle == nullptr) {
        TxError("There is no extraction style.\n");
        return;
    }
    resInitConnectMasks();
    // Each return from here on has to enable undo again.
    UndoDisable();
    ResSimTransistorList = nullptr;
    ResSimNodeList = nullptr;
    CellDef *def;
    // Checked before the table is made, so this early return has no input to free.
    if (!DBWGetBox(&def, nullptr)) {
        TxError("Couldn't find def corresponding to box\n");
        UndoEnable();
        return;
    }
    ResOptions |= RES_OPT_EXTRACT;
    resTransistorCounter = 0;
    HashInit(&ResSimNodeTable, 1024, HT_STRINGKEYS);
    const char *cell = def->cd_name;
    // The node file is read only if the netlist was read without error. After a failure of either,
    // the partial input is still freed below.
    if (ResReadSimFile(cell, resSimFetLine, resSimCapLine, resSimResLine, resSimAttrLine,
                       resSimAliasLine) == 0
        && ResReadNodesFile(cell) == 0) {
        ResRunAllNets(ResTolerance, ResRCTolerance, cell);
        if (ResOptions & RES_OPT_STATS)
            ResPrintStats(0, "");
    }
    resFreeInput();
    UndoEnable();
}

void ResBoxNet(TileType type)
{
    if (ExtCurStyle == nullptr) {
        TxError("There is no extraction style.\n");
        return;
    }
    Rect box;
    if (!DBWGetBox(nullptr, &box))
        return;
    resInitConnectMasks();
    // Static because ResNetParams keeps pointing at it after the return.
    static Point corner;
    corner = box.r_ll;
    ResNetParams.startType = type;
    ResNetParams.flags = RES_NET_DRIVEPOINT;
    ResNetParams.drivePoint = &corner;
    // The command's options are set aside for a fixed word during the build and listing, then put
    // back.
    int saved = ResOptions;
    ResOptions = 0x2041000;
    ResDrivePoint dp = {nullptr, corner.p_x, corner.p_y, type};
    resNetBotched = false;
    resCheckFindings = 0;
    if (ResBuildNetNetwork(&dp, &ResNetParams) == 0) {
        // The network is listed as built, without the simplification step of the full run.
        ResPrintResistorList(stdout, ResResistorList);
        ResPrintTransistorList(stdout, ResTransistorList);
    }
    ResOptions = saved;
    // Also needed after a failed build, which may leave records behind.
    ResFreeNetRecords();
}

void ResInit()
{
    // Static, so the pointer handed over stays valid after this function returns.
    static const CmdResisProcs procs = {ResFullRun, ResBoxNet};
    CmdRegisterResis(&procs);
}
