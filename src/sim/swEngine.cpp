// The switch-level network: reading a netlist, finding nodes by name or by
// transistor position, and the unit-delay evaluation of stages.

#include "sim/swEngine.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <sstream>
#include <tuple>

namespace sw {

// Holds the network as nodes and transistors that refer to each other by index, and advances it in
// unit steps. Read fills the tables and seeds every node; it has to come first, since it also
// sizes isPending_. SetInput and Release alter one node and seed its surroundings. Step then
// repeats one cycle until the time is up or pending_ is empty: Evaluate takes the seeds and works
// out new values without writing them, Step writes them, and the changed nodes are seeded for the
// next unit.
char ValueChar(Value v)
{
    return v == LOW ? '0' : v == HIGH ? '1' : 'X';
}

std::vector<std::string> Words(const std::string &line)
{
    std::istringstream in(line);
    std::vector<std::string> words;
    for (std::string w; in >> w;) words.push_back(w);
    return words;
}

bool ParseLong(const std::string &s, long long *v)
{
    // An empty word is refused before *v is touched. A word such as "12a" fails as well, but *v
    // has been written by then, so callers must go by the result.
    if (s.empty()) return false;
    char *end;
    *v = strtoll(s.c_str(), &end, 10);
    return *end == '\0';
}

// The value a supply's name gives it, or UNKNOWN for another name.
static Value SupplyValue(std::string name)
{
    // One trailing '!' and the case of the letters do not count: "Vdd!" and "VDD" both give HIGH.
    if (!name.empty() && name.back() == '!') name.pop_back();
    for (char &c : name) c = (char)tolower((unsigned char)c);
    if (name == "vdd" || name == "vcc") return HIGH;
    if (name == "gnd" || name == "vss") return LOW;
    return UNKNOWN;
}

// Built from parsed numbers, so "+5" and "05" lead to the same key as "5".
static std::string PositionKey(long long x, long long y)
{
    return std::to_string(x) + "," + std::to_string(y);
}

int Network::NodeOf(const std::string &name)
{
    auto it = names_.find(name);
    if (it != names_.end()) return it->second;
    int i = (int)nodes_.size();
    // Growing nodes_ can move the nodes, so a reference to one must not be held across a call of
    // this method.
    nodes_.emplace_back();
    nodes_.back().name = name;
    names_[name] = i;
    return i;
}

void Network::Read(std::istream &in, std::vector<std::string> *errors)
{
    struct Raw {
        char kind;
        std::string gate, source, drain;
        bool placed;
        long long x, y;
    };
    // Transistors are kept by name until the whole netlist is read, because a later alias line may
    // still merge their nodes.
    std::vector<Raw> raws;
    // Aliases: each name's parent; a root is the name a net is known by.
    std::unordered_map<std::string, std::string> parent;
    std::vector<std::string> order;
    auto root = [&](std::string n) {
        // A name met for the first time is its own root and takes its place in the order. The loop
        // below shortens the path while climbing it.
        if (parent.emplace(n, n).second) order.push_back(n);
        while (parent[n] != n) n = parent[n] = parent[parent[n]];
        return n;
    };
    std::string line;
    for (int number = 1; std::getline(in, line); number++) {
        std::vector<std::string> w = Words(line);
        if (w.empty()) continue;
        auto error = [&](const std::string &text) {
            errors->push_back("line " + std::to_string(number) + ": " + text);
        };
        const std::string &kind = w[0];
        if (kind[0] == '|') continue;
        if (kind.size() == 1 && std::string("nped").find(kind[0]) != std::string::npos) {
            if (w.size() < 4) {
                error("a transistor needs a gate, a source and a drain");
                continue;
            }
            Raw r = {kind[0], w[1], w[2], w[3], false, 0, 0};
            // The position is the seventh and eighth word. With fewer words, or one that is not a
            // number, the transistor stays unplaced, and HasCoords is then FALSE for the whole
            // network.
            if (w.size() >= 8) r.placed = ParseLong(w[6], &r.x) && ParseLong(w[7], &r.y);
            // Entering all three names here is what lets the names_ lookups further down find
            // their nodes.
            for (const std::string *n : {&r.gate, &r.source, &r.drain}) root(*n);
            raws.push_back(r);
        } else if (kind == "=") {
            if (w.size() < 3) {
                error("an alias needs two names");
                continue;
            }
            std::string a = root(w[1]), b = root(w[2]);
            // The root of the first name wins: after "= a b" and "= c a", b leads through a to c.
            if (a != b) parent[b] = a;
        } else if (kind.size() == 1 && std::string("CRADNrc").find(kind[0]) != std::string::npos) {
            // Capacitance, resistance and attributes: not used here.
        } else {
            error("unknown line \"" + kind + "\"");
        }
    }
    // The nodes, in the order their first names appeared, each known by
    // the plainest of its names: one the extractor did not make up, then
    // the one with the fewest '/', then the shortest, then the first.
    for (const std::string &n : order) {
        int i = NodeOf(root(n));
        // All aliases lead to one index, so changing the shown name below does not affect lookups.
        names_[n] = i;
        std::string &shown = nodes_[i].name;
        auto rank = [](const std::string &a) {
            return std::make_tuple(!a.empty() && a.back() == '#',
                                   std::count(a.begin(), a.end(), '/'), a.size());
        };
        // The lower rank wins and a tie keeps the name already shown. "a/b#", "x/y/out" and "out"
        // rank as (1,1,4), (0,2,7) and (0,0,3), so "out" is shown.
        if (rank(n) < rank(shown)) shown = n;
    }
    for (const std::string &n : order) {
        Node &node = nodes_[names_[n]];
        Value v = SupplyValue(n);
        if (v == UNKNOWN) continue;
        // A node joined to supplies of both values is reported and becomes an input held at X.
        if (node.supply && node.value != v) {
            errors->push_back("the supplies " + node.name + " and " + n + " are one node");
            v = UNKNOWN;
        }
        node.supply = node.input = true;
        node.value = v;
    }
    for (const Raw &r : raws) {
        Transistor t;
        // Conducts tests for 'd' and 'n' and treats any other kind as p, so 'e' has to become 'n'
        // here.
        t.kind = r.kind == 'e' ? 'n' : r.kind;
        t.gate = names_[r.gate];
        t.source = names_[r.source];
        t.drain = names_[r.drain];
        t.placed = r.placed;
        t.x = r.x;
        t.y = r.y;
        int i = (int)trans_.size();
        trans_.push_back(t);
        nodes_[t.gate].gates.push_back(i);
        nodes_[t.source].channels.push_back(i);
        // A transistor with both ends on one node is listed there once.
        if (t.drain != t.source) nodes_[t.drain].channels.push_back(i);
        // The first transistor at a position keeps it; emplace ignores a later one with the same
        // key.
        if (t.placed) positions_.emplace(PositionKey(t.x, t.y), i);
    }
    // The first step settles the whole network.
    isPending_.assign(nodes_.size(), 0);
    for (int i = 0; i < (int)nodes_.size(); i++) Seed(i, -1);
}

int Network::Find(const std::string &name) const
{
    // "@=g5,7" splits into the terminal letter at index 2 and the position "5,7" from index 3 on.
    // If that fails the result is -1, with no try as a plain name.
    if (name.size() > 3 && name.compare(0, 2, "@=") == 0) {
        std::string rest = name.substr(3);
        size_t comma = rest.find(',');
        long long x, y;
        if (comma == std::string::npos || !ParseLong(rest.substr(0, comma), &x)
            || !ParseLong(rest.substr(comma + 1), &y))
            return -1;
        auto it = positions_.find(PositionKey(x, y));
        if (it == positions_.end()) return -1;
        const Transistor &t = trans_[it->second];
        switch (name[2]) {
        case 'g': return t.gate;
        case 's': return t.source;
        case 'd': return t.drain;
        default: return -1;
        }
    }
    // The exact name is tried first, so a node "out" is preferred to "out#" and "out!".
    for (const std::string &n : {name, name + "#", name + "!"}) {
        auto it = names_.find(n);
        if (it != names_.end()) return it->second;
    }
    return -1;
}

bool Network::HasCoords() const
{
    if (trans_.empty()) return false;
    for (const Transistor &t : trans_)
        if (!t.placed) return false;
    return true;
}

int Network::Conducts(const Transistor &t) const
{
    // Decided before the gate is read, so an X on the gate makes no difference to this kind.
    if (t.kind == 'd') return 1;
    Value g = nodes_[t.gate].value;
    if (g == UNKNOWN) return 2;
    // With the gate LOW the left side is false, which matches a p transistor (1) but not an n (0);
    // HIGH turns both round.
    return (g == HIGH) == (t.kind == 'n') ? 1 : 0;
}

// The node's stage and the stages its change reaches through the gates it
// drives are evaluated at the next unit.
void Network::Seed(int node, int cause)
{
    // A node is queued once per unit, and the cause of its first seeding is the one kept.
    auto add = [&](int n) {
        if (isPending_[n]) return;
        isPending_[n] = 1;
        pending_.push_back({n, cause});
    };
    add(node);
    // The node may be an input, which Evaluate skips as a seed, so the nodes across its channels
    // are queued to bring in the stages it borders.
    for (int t : nodes_[node].channels) {
        add(trans_[t].source);
        add(trans_[t].drain);
    }
    // Both ends are needed: a transistor that has just turned off can leave them in separate
    // stages.
    for (int t : nodes_[node].gates) {
        add(trans_[t].source);
        add(trans_[t].drain);
    }
}

bool Network::SetInput(int node, Value v)
{
    Node &n = nodes_[node];
    if (n.supply) return false;
    n.input = true;
    // The value takes effect at once, not at the next unit. Time and cause are noted for a new
    // value only, but seeding follows in either case, since becoming an input turns a held charge
    // into a drive.
    if (n.value != v) {
        n.value = v;
        n.changed = time_;
        n.cause = -1;
    }
    Seed(node, node);
    return true;
}

bool Network::Release(int node)
{
    Node &n = nodes_[node];
    if (n.supply) return false;
    // The old value stays as the node's charge until its stage is evaluated.
    n.input = false;
    Seed(node, node);
    return true;
}

// The two results run in parallel: entry i of causes belongs to entry i of changes.
void Network::Evaluate(std::vector<std::pair<int, Value>> *changes, std::vector<int> *causes)
{
    std::vector<std::pair<int, int>> seeds;
    // The queue is emptied and its flags cleared up front, so that the seeding after this unit can
    // queue the same nodes again.
    seeds.swap(pending_);
    for (auto &s : seeds) isPending_[s.first] = 0;

    std::vector<int> local(nodes_.size(), -1);
    std::vector<char> done(nodes_.size(), 0);
    for (auto &seed : seeds) {
        // A seed already drawn into an earlier seed's stage is done, so a stage is evaluated once.
        if (nodes_[seed.first].input || done[seed.first]) continue;
        // The stage: nodes joined through transistors that are not off; the
        // inputs met are its border.
        std::vector<int> members, border;
        members.push_back(seed.first);
        done[seed.first] = 1;
        std::vector<int> stageTrans;
        // Walked by index because members grows inside the loop.
        for (size_t k = 0; k < members.size(); k++) {
            for (int t : nodes_[members[k]].channels) {
                if (Conducts(trans_[t]) == 0) continue;
                stageTrans.push_back(t);
                for (int other : {trans_[t].source, trans_[t].drain}) {
                    // An input ends the walk; passing through it would join everything on a supply
                    // into one stage. The 0 marks it as listed until its local number is set.
                    if (nodes_[other].input) {
                        if (local[other] == -1) {
                            local[other] = 0;
                            border.push_back(other);
                        }
                    } else if (!done[other]) {
                        done[other] = 1;
                        members.push_back(other);
                    }
                }
            }
        }
        // A transistor between two members is met from both of them, so the repeats are taken out.
        std::sort(stageTrans.begin(), stageTrans.end());
        stageTrans.erase(std::unique(stageTrans.begin(), stageTrans.end()), stageTrans.end());
        // Local numbers: members first, then the border.
        std::vector<int> all = members;
        all.insert(all.end(), border.begin(), border.end());
        for (int i = 0; i < (int)all.size(); i++) local[all[i]] = i;
        // Local indexes below nm are members, those from nm on are border inputs.
        int nm = (int)members.size();

        struct Edge {
            int a, b, strength, state;
        };
        std::vector<Edge> links;
        std::vector<std::vector<int>> adjacent(all.size());
        for (int t : stageTrans) {
            const Transistor &tr = trans_[t];
            if (tr.source == tr.drain) continue;
            int e = (int)links.size();
            // Off transistors were left out of the stage, so the state here is 1 (on) or 2
            // (unknown).
            links.push_back({local[tr.source], local[tr.drain], tr.kind == 'd' ? 1 : 2,
                             Conducts(tr)});
            adjacent[links[e].a].push_back(e);
            adjacent[links[e].b].push_back(e);
        }
        // The strongest v reaching each node: through conducting
        // transistors, or also through unknown ones.
        auto reach = [&](Value v, bool unknownToo) {
            std::vector<int> best(all.size(), -1);
            for (int i = 0; i < (int)all.size(); i++) {
                Value have = nodes_[all[i]].value;
                // An X could be either value, so it counts for both. A member starts with its
                // charge at 0, a border input at 3, and -1 means not reached.
                if (have == v || have == UNKNOWN) best[i] = i < nm ? 0 : 3;
            }
            // The strongest level goes first, so the level at which a node is first reached is its
            // best. From a border input through a strength 2 and then a depletion transistor, the
            // middle node is reached at 2 and the far one at 1.
            for (int level = 3; level >= 0; level--) {
                std::vector<int> queue;
                for (int i = 0; i < (int)all.size(); i++)
                    if (best[i] >= level) queue.push_back(i);
                while (!queue.empty()) {
                    int u = queue.back();
                    queue.pop_back();
                    for (int e : adjacent[u]) {
                        const Edge &l = links[e];
                        if (l.strength < level || (l.state != 1 && !(unknownToo && l.state == 2)))
                            continue;
                        int w = l.a == u ? l.b : l.a;
                        // The border only drives; nothing passes through it.
                        if (w >= nm || best[w] >= level) continue;
                        best[w] = level;
                        queue.push_back(w);
                    }
                }
            }
            return best;
        };
        std::vector<int> on0 = reach(LOW, false), on1 = reach(HIGH, false);
        std::vector<int> any0 = reach(LOW, true), any1 = reach(HIGH, true);
        for (int i = 0; i < nm; i++) {
            // Sure strength is compared with possible strength. With a depletion transistor to Vdd
            // and a conducting n to GND, on0 is 2 and any1 is 1, so the node goes LOW. With X on
            // the n gate, any0 is still 2 against an on1 of 1, and on0 is at most 0, so it becomes
            // X.
            Value v = on1[i] > any0[i] ? HIGH : on0[i] > any1[i] ? LOW : UNKNOWN;
            if (v != nodes_[members[i]].value) {
                changes->push_back({members[i], v});
                // A stage holding several seeds is put down to the one that started its walk.
                causes->push_back(seed.second);
            }
        }
        // Put back to -1, or an input that also borders a later stage would look already listed
        // and be left out there.
        for (int n : border) local[n] = -1;
        for (int n : members) local[n] = -1;
    }
}

bool Network::Step(long long ticks, const std::function<bool()> &stop,
                   const std::function<void(int node)> &report)
{
    long long end = time_ + ticks;
    while (time_ < end) {
        // Nothing is left to change, so the clock jumps: asked for 10 units and quiet after 3, it
        // still ends at 10.
        if (pending_.empty()) {
            time_ = end;
            break;
        }
        // Polled before the seeds are taken, so a stop leaves pending_ whole and a later Step can
        // go on from there.
        if (stop()) return false;
        std::vector<std::pair<int, Value>> changes;
        std::vector<int> causes;
        Evaluate(&changes, &causes);
        // The clock moves before the values are written, so a change is stamped with the unit in
        // which it appears.
        time_++;
        for (size_t i = 0; i < changes.size(); i++) {
            Node &n = nodes_[changes[i].first];
            n.value = changes[i].second;
            n.changed = time_;
            n.cause = causes[i];
            if (n.traced) report(changes[i].first);
        }
        // The changed node is passed on as the cause, so the nodes that change next point back to
        // it.
        for (auto &c : changes) Seed(c.first, c.first);
    }
    return true;
}

} // namespace sw
