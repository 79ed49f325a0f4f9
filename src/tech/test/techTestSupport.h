// What tests of the modules with technology sections read of the reader.
#pragma once

#include <string>
#include <vector>

#include "tech/tech.h"

// The names of the sections registered, in their order.
std::vector<std::string> TechTestSectionNames();
// The section of exactly that name, or NULL.
const TechSection *TechTestSection(const char *name);
