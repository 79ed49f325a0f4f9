// Shared fixture of the command interpreter's tests: typed command lines go
// through LispEvaluate as the main loop sends them, the terminal output is
// captured, and the editor commands that reach the window command
// dispatcher are recorded in place of TxLispDispatch.
#pragma once

#include <gtest/gtest.h>

#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include "lisp/lispInt.h"

// One editor command as it reached the dispatcher.
struct DispatchedCommand {
    std::vector<std::string> words;
    bool trace;
    bool fileMode;
};

extern std::vector<DispatchedCommand> lispTestDispatched;
// When set, decides the dispatcher's answer (default: 1, or 0 with the
// dispatcher's message for the command "nosuch").
extern std::function<int(int argc, char **argv)> lispTestDispatchHook;

// Splits a line as the command-line splitter does for these tests: blanks
// separate words, double-quoted text (with backslash escapes) stays whole.
std::vector<std::string> lispTestSplit(const std::string &line);
// Evaluates one typed command line without capturing its output.
void lispTestEvaluate(const std::string &line, bool fromCommandFile);

class LispTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    // Evaluates one typed command line; returns what it printed.
    std::string run(const std::string &line, bool fromCommandFile = false);
    // Evaluates with scm-echo-result on; returns the printed output.
    std::string eval(const std::string &expr);
    // The words of the editor commands dispatched so far, one string each.
    std::vector<std::string> commands() const;
};
