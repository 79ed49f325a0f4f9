// The switch-level simulator's command loop: the editor starts it with a
// netlist and talks to it through its standard input and output.  Every
// reply ends with the prompt "sim> ", written by itself so that it ends
// the output the editor reads; everything goes to standard output, errors
// included, so that the editor sees it in order.
//
// Commands (node names may be given as the netlist has them, without a
// trailing '#' or '!', or as a transistor terminal "@=g", "@=s" or "@=d"
// followed by the transistor's position "x,y"):
//   h|l|u node...   make the nodes inputs at 1, 0 or X
//   x node...       make the nodes inputs no more
//   s [time]        run for the time (100 units when none is given)
//   d [node...]     print the nodes' values (the watched ones when none)
//   w node...       watch the nodes: print their values after each step
//   t node...       trace the nodes: print each change while stepping
//   path node...    the changes that led to each node's last change
//   ? node...       the transistors whose channels reach the nodes
//   ! node...       the transistors whose gates the nodes are
//   has_coords      "YES" when transistor positions are known
//   help, q
// A reply naming nodes the netlist does not have ends with the time line
// "time = T" and one line for each such name; "d" always ends with the
// time line.

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iostream>
#include <string>
#include <unistd.h>

#include "sim/swEngine.h"

static volatile sig_atomic_t interrupted = 0;

static void onInterrupt(int)
{
    interrupted = 1;
}

static void onHangup(int)
{
    // The editor hangs up when it is done with us: a normal end.
    _exit(0);
}

namespace {

struct Sim {
    sw::Network net;
    std::string out;

    void Line(const std::string &s)
    {
        out += s;
        out += '\n';
    }

    std::string Show(int i)
    {
        const sw::Node &n = net.Nodes()[i];
        return n.name + "=" + sw::ValueChar(n.value);
    }

    std::string TimeLine()
    {
        return "time = " + std::to_string(net.Time());
    }

    void WatchedValues()
    {
        for (int i = 0; i < (int)net.Nodes().size(); i++)
            if (net.Nodes()[i].watched) Line(Show(i));
    }

    static const char *KindName(char kind)
    {
        return kind == 'p' ? "p-transistor" : kind == 'd' ? "depletion transistor" : "n-transistor";
    }

    std::string Where(const sw::Transistor &t)
    {
        return t.placed ? " at " + std::to_string(t.x) + "," + std::to_string(t.y) : "";
    }

    void Channels(int i)
    {
        const sw::Node &n = net.Nodes()[i];
        Line(Show(i) + (n.supply ? " (supply)" : n.input ? " (input)" : ""));
        for (int ti : n.channels) {
            const sw::Transistor &t = net.Transistors()[ti];
            int other = t.source == i ? t.drain : t.source;
            Line(std::string("  ") + KindName(t.kind) + Where(t) + ": gate " + Show(t.gate) +
                 ", to " + Show(other));
        }
    }

    void Gates(int i)
    {
        Line(Show(i) + " is the gate of");
        for (int ti : net.Nodes()[i].gates) {
            const sw::Transistor &t = net.Transistors()[ti];
            Line(std::string("  ") + KindName(t.kind) + Where(t) + ": " + Show(t.source) +
                 " to " + Show(t.drain));
        }
    }

    void Path(int i)
    {
        std::vector<int> chain;
        for (int n = i; n >= 0 && chain.size() <= net.Nodes().size(); n = net.Nodes()[n].cause) {
            if (net.Nodes()[n].changed < 0) break;
            chain.push_back(n);
            if (net.Nodes()[n].cause == n) break;
        }
        Line("path to " + Show(i) + ":");
        for (auto it = chain.rbegin(); it != chain.rend(); ++it)
            Line("  " + Show(*it) + " at " + std::to_string(net.Nodes()[*it].changed));
    }

    void Step(const std::vector<std::string> &w)
    {
        long long ticks = 100;
        if (w.size() > 1) {
            if (!sw::ParseLong(w[1], &ticks) || ticks <= 0) {
                Line("s: the time must be a positive number");
                return;
            }
        }
        interrupted = 0;
        bool whole = net.Step(
            ticks, [] { return interrupted != 0; },
            [this](int node) {
                Line(Show(node) + " at " + std::to_string(net.Time()));
            });
        if (!whole) Line("interrupted");
        WatchedValues();
        Line(TimeLine());
    }

    void Command(const std::string &text)
    {
        std::vector<std::string> w = sw::Words(text);
        if (w.empty()) return;
        const std::string &c = w[0];
        if (c == "has_coords") {
            Line(net.HasCoords() ? "YES" : "NO");
            return;
        }
        if (c == "s") {
            Step(w);
            return;
        }
        if (c == "q" || c == "quit" || c == "exit") {
            fflush(stdout);
            exit(0);
        }
        if (c == "help") {
            Line("h|l|u node...  set inputs to 1, 0 or X;  x node...  inputs no more");
            Line("s [time]  run;  d [node...]  values;  w node...  watch;  t node...  trace");
            Line("path node...  what led to the last change;  ? node...  channels;  "
                 "! node...  gates");
            Line("has_coords;  q");
            return;
        }
        static const char *const nodeCommands[] = {"h", "l", "u", "x", "d", "w", "t",
                                                   "path", "?", "!", "analyzer"};
        bool known = false;
        for (const char *n : nodeCommands) known = known || c == n;
        if (!known) {
            Line("unknown command \"" + c + "\" (type help)");
            return;
        }
        if (c == "analyzer") {
            Line("analyzer: there is no display here; watch the nodes with w");
        }
        std::vector<std::string> unknown;
        if (c == "d" && w.size() == 1) WatchedValues();
        if (c == "w" && w.size() == 1) WatchedValues();
        for (size_t k = 1; k < w.size(); k++) {
            int i = net.Find(w[k]);
            if (i < 0) {
                unknown.push_back(w[k]);
                continue;
            }
            sw::Node &n = net.At(i);
            if (c == "h" || c == "l" || c == "u") {
                sw::Value v = c == "h" ? sw::HIGH : c == "l" ? sw::LOW : sw::UNKNOWN;
                if (!net.SetInput(i, v)) Line(n.name + " is a supply");
            } else if (c == "x") {
                if (!net.Release(i)) Line(n.name + " is a supply");
            } else if (c == "d") {
                Line(Show(i));
            } else if (c == "w") {
                n.watched = true;
            } else if (c == "t") {
                n.traced = true;
            } else if (c == "path") {
                Path(i);
            } else if (c == "?") {
                Channels(i);
            } else if (c == "!") {
                Gates(i);
            }
        }
        if (c == "d" || !unknown.empty()) Line(TimeLine());
        for (const std::string &u : unknown) Line(u + ": no such node");
    }

    // The reply so far, then the prompt in a write of its own.
    void Flush(bool prompt)
    {
        if (!out.empty()) {
            fwrite(out.data(), 1, out.size(), stdout);
            out.clear();
            fflush(stdout);
        }
        if (prompt) {
            fputs("sim> ", stdout);
            fflush(stdout);
        }
    }
};

} // namespace

int main(int argc, char *argv[])
{
    struct sigaction sa;
    memset(&sa, 0, sizeof sa);
    sa.sa_handler = onInterrupt;
    sigemptyset(&sa.sa_mask);
    sa.sa_flags = SA_RESTART;
    sigaction(SIGINT, &sa, nullptr);
    sa.sa_handler = onHangup;
    sigaction(SIGHUP, &sa, nullptr);
    signal(SIGPIPE, SIG_DFL);

    if (argc != 2 || argv[1][0] == '-') {
        printf("usage: %s netlist.sim\n", argv[0]);
        return 1;
    }
    std::ifstream file(argv[1]);
    if (!file) {
        printf("%s: cannot read %s: %s\n", argv[0], argv[1], strerror(errno));
        return 1;
    }
    Sim sim;
    std::vector<std::string> errors;
    sim.net.Read(file, &errors);
    for (const std::string &e : errors) sim.Line(std::string(argv[1]) + ": " + e);
    sim.Line(std::to_string(sim.net.Nodes().size()) + " nodes, " +
             std::to_string(sim.net.Transistors().size()) + " transistors read from " + argv[1]);
    for (;;) {
        sim.Flush(true);
        std::string line;
        if (!std::getline(std::cin, line)) break;
        interrupted = 0;
        sim.Command(line);
    }
    sim.Flush(false);
    return 0;
}
