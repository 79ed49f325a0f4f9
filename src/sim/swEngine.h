// The switch-level simulator run as a child of the editor (the program
// "irsim" of the CAD tree's bin): a netlist of n- and p-transistors used as
// switches, node values 0, 1 and X, inputs set by commands, and a
// unit-delay evaluation.  The editor only needs its prompt, its answer to
// "has_coords" and its replies to the node commands; this is the part
// that computes the values, kept apart from the command loop for the tests.
//
// How values are found.  A transistor conducts (n: gate 1, p: gate 0),
// is off (n: gate 0, p: gate 1) or is unknown (gate X); a depletion
// transistor always conducts, weakly.  Nodes joined through transistors
// that are not off form a stage.  In a stage every node is reached by the
// values of the inputs and supplies at its border (strength 3) through
// conducting transistors (strength 2, depletion 1), and by the charge the
// nodes of the stage hold (strength 0); a path is as strong as its weakest
// part.  A node becomes 1 when the strongest 1 reaching it through
// conducting transistors is stronger than any 0 that could reach it
// through conducting or unknown ones, 0 likewise, X otherwise.
//
// Charge sharing is simplified: every node holds the same charge whatever
// its capacitance (the netlist's capacitances are not read), so nodes
// holding different values that meet with no driven path between them
// all become X, and a node keeps its value while nothing else reaches it.
//
// Time runs in unit steps: all stages whose transistors' gates changed at
// one step are evaluated from the values of that step and change together
// at the next, so an oscillating circuit keeps changing until the step
// command's time is up.
#pragma once

#include <cstdint>
#include <functional>
#include <istream>
#include <string>
#include <unordered_map>
#include <vector>

namespace sw {

enum Value : uint8_t { LOW = 0, HIGH = 1, UNKNOWN = 2 };

char ValueChar(Value v);

// The words of a line of the netlist or of a command, split at white space.
std::vector<std::string> Words(const std::string &line);
// A whole word as a decimal number; FALSE for anything else.
bool ParseLong(const std::string &s, long long *v);

struct Node {
    std::string name;           // the plainest of its names in the netlist
    Value value = UNKNOWN;
    bool input = false;         // set by h, l or u (or a supply)
    bool supply = false;        // Vdd or GND: an input for good
    bool watched = false;
    bool traced = false;
    long long changed = -1;     // the time of its last change
    int cause = -1;             // the node whose change made it change, -1 for a command
    std::vector<int> gates;     // transistors it is the gate of
    std::vector<int> channels;  // transistors it is a source or drain of
};

struct Transistor {
    char kind;                  // 'n', 'p', 'e' (as n), 'd' (depletion)
    int gate, source, drain;
    bool placed = false;        // a position was given
    long long x = 0, y = 0;
};

class Network {
public:
    // Reads a netlist; every line that cannot be used is described in
    // errors ("line N: ..."), and reading goes on.
    void Read(std::istream &in, std::vector<std::string> *errors);

    // The node of a name: its own, an alias, the name with a trailing '#'
    // or '!' dropped by the editor, or a transistor terminal "@=g", "@=s",
    // "@=d" followed by the transistor's position "x,y"; -1 for none.
    int Find(const std::string &name) const;
    // TRUE when every transistor has a position (and there is one).
    bool HasCoords() const;

    // Makes the node an input of the value, or (UNKNOWN with release) no
    // input at all; the change counts at the current time.  FALSE for a
    // supply, whose value cannot be set.
    bool SetInput(int node, Value v);
    bool Release(int node);

    // Runs the network for `ticks` units of time (at least until it is
    // quiet within them); stop is polled between units.  Calls report for
    // every change of a traced node.  FALSE when stop ended it early.
    bool Step(long long ticks, const std::function<bool()> &stop,
              const std::function<void(int node)> &report);

    long long Time() const { return time_; }
    const std::vector<Node> &Nodes() const { return nodes_; }
    const std::vector<Transistor> &Transistors() const { return trans_; }
    Node &At(int i) { return nodes_[i]; }

    // Whether a transistor conducts now: 1 on, 0 off, 2 unknown.
    int Conducts(const Transistor &t) const;

private:
    int NodeOf(const std::string &name);
    void Seed(int node, int cause);
    void Evaluate(std::vector<std::pair<int, Value>> *changes, std::vector<int> *causes);

    std::vector<Node> nodes_;
    std::vector<Transistor> trans_;
    std::unordered_map<std::string, int> names_;
    std::unordered_map<std::string, int> positions_;    // "x,y" -> transistor
    long long time_ = 0;
    // Nodes whose stages must be evaluated at the next unit, with the node
    // whose change put them there.
    std::vector<std::pair<int, int>> pending_;
    std::vector<char> isPending_;
};

} // namespace sw
