/*
 * Loads a test technology and feeds a test's own lines through the procedures of a technology
 * section. Each line is split into words and handed over between the section's init and final
 * calls, and what these print to standard error is returned for comparison.
 */
#include "cif/test/cifTestSupport.h"

#include <gtest/gtest.h>

#include "cif/cif.h"
#include "database/database.h"
#include "tech/tech.h"

namespace ciftest {

void LoadTechnologyWith(const char *fixture, void (*clients)())
{
    // Shared by both loaders: the first call settles the fixture and the clients, and a later call
    // naming another fixture does nothing.
    static bool loaded = false;
    if (loaded) return;
    loaded = true;
    TechInit();
    DBTechAddClients(nullptr);
    (*clients)();
    std::string path = std::string(ZAMIX_SOURCE_DIR) + "/src/cif/test/fixtures/" + fixture;
    ASSERT_TRUE(TechLoad(path.c_str()));
}

void LoadTechnology()
{
    LoadTechnologyWith("ciftest", [] {
        TechAddClient("cifinput", CIFReadTechInit, CIFReadTechLine, CIFReadTechFinal, 0, nullptr,
                      false);
    });
}

static std::vector<std::string> Split(const std::string &line)
{
    std::vector<std::string> words;
    size_t i = 0;
    while (i < line.size()) {
        while (i < line.size() && line[i] == ' ') i++;
        size_t j = i;
        while (j < line.size() && line[j] != ' ') j++;
        // Trailing spaces leave j at i and add no empty word.
        if (j > i) words.push_back(line.substr(i, j - i));
        i = j;
    }
    return words;
}

std::string ReadClientSection(void (*init)(), bool (*line)(const char *, int, char *[]),
                              void (*final)(), const char *section,
                              const std::vector<std::string> &lines)
{
    testing::internal::CaptureStderr();
    (*init)();
    for (const std::string &l : lines) {
        std::vector<std::string> words = Split(l);
        std::vector<char *> argv;
        // The pointers lead into words, which must not change until the line procedure returns.
        for (std::string &w : words) argv.push_back(w.data());
        EXPECT_TRUE((*line)(section, (int)argv.size(), argv.data()));
    }
    (*final)();
    return testing::internal::GetCapturedStderr();
}

// Reads the lines as a whole section; what it reported comes back.
std::string ReadSection(const std::vector<std::string> &lines)
{
    return ReadClientSection(CIFReadTechInit, CIFReadTechLine, CIFReadTechFinal, "cifinput",
                             lines);
}

}  // namespace ciftest
