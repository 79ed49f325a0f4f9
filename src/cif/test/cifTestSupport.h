// What the cif module's tests share: the test technology and reading a
// cifinput section of a test's own.
#pragma once

#include <string>
#include <vector>

namespace ciftest {

// Reads the test technology (once per process).
void LoadTechnology();
// Reads a technology of the fixtures (once per process), with the section
// clients that clients registers after the database's.
void LoadTechnologyWith(const char *fixture, void (*clients)());

// Reads the lines as a whole cifinput section; what it reported comes back.
std::string ReadSection(const std::vector<std::string> &lines);

// The same for a section of a client's procedures.
std::string ReadClientSection(void (*init)(), bool (*line)(const char *, int, char *[]),
                              void (*final)(), const char *section,
                              const std::vector<std::string> &lines);

}  // namespace ciftest
