/*
 * Lets tests look into the section table; a section found is the live entry, which TechInit
 * empties.
 */
#include "tech/test/techTestSupport.h"

#include "tech/techInt.h"

std::vector<std::string> TechTestSectionNames()
{
    std::vector<std::string> names;
    for (int i = 0; i < techSectionNum; i++) names.push_back(techSectionTable[i].ts_name);
    return names;
}

const TechSection *TechTestSection(const char *name)
{
    return techFindSection(name);
}
