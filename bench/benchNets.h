// What the routing benchmarks share: a scratch working directory, standard
// output silenced while a route prints its progress, the netlist of an
// array of cells, and the processor clock.
#pragma once

#include <string>
#include <vector>

// Writes path: nets for an n by n array of uses "c<a>_<b>" of a cell with
// the terminals named, each net of minTerms to maxTerms terminals in cells
// of a window of 3 by 3, no terminal in two nets; as many nets as there is
// room for, up to nets.
void BenchWriteNets(const std::string &path, int n, const std::vector<std::string> &terms,
                    int nets, int minTerms, int maxTerms, unsigned seed);

// A new directory /tmp/<name>_XXXXXX made the working directory; its path,
// or "" (after a message) when that fails.
std::string BenchEnterTempDir(const char *name);

// Standard output goes nowhere while one lives.
class BenchQuiet {
  public:
    BenchQuiet();
    ~BenchQuiet();
    BenchQuiet(const BenchQuiet &) = delete;
    BenchQuiet &operator=(const BenchQuiet &) = delete;

  private:
    int saved_;
};

// The processor time of this process so far, in seconds.
double BenchCpuSeconds();
