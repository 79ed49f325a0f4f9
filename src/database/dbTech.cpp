// The database's technology sections, registered in the order the rest of
// the technology depends on.

#include "database/database.h"
#include "database/dbTechInt.h"
#include "tech/tech.h"

// Registers the handlers of seven technology sections with the technology reader. Each section has
// its own variable for its number, and contact, compose and connect name the sections they depend
// on through OR-ed combinations of those numbers, so the registrations must run in this order.
int DBTechSectionTech = 0;
int DBTechSectionVersion = 0;
int DBTechSectionPlanes = 0;
int DBTechSectionTypes = 0;
int DBTechSectionContact = 0;
int DBTechSectionCompose = 0;
int DBTechSectionConnect = 0;

void DBTechAddClients(void (*afterTypes)(void))
{
    TechAddClient("tech", dbTechNameInit, dbTechNameLine, nullptr, 0, &DBTechSectionTech, false);
    TechAddClient("version", nullptr, dbTechVersionLine, nullptr, 0, &DBTechSectionVersion, true);
    TechAddClient("planes", DBTechInitPlaneNames, dbTechPlaneLine, nullptr, 0,
                  &DBTechSectionPlanes, false);
    TechAddClient("types", DBTechInitTypeNames, dbTechTypeLine, dbTechTypesFinal,
                  DBTechSectionPlanes, &DBTechSectionTypes, false);
    if (afterTypes)
        (*afterTypes)();
    // Must be read after the planes and types registrations, which receive the addresses of these
    // two variables; before that both are still 0.
    int before = DBTechSectionPlanes | DBTechSectionTypes;
    TechAddClient("contact", dbTechContactInit, dbTechContactLine, dbTechContactFinal, before,
                  &DBTechSectionContact, false);
    before |= DBTechSectionContact;
    TechAddClient("compose", dbTechPaintInit, dbTechComposeLine, dbTechPaintFinal, before,
                  &DBTechSectionCompose, false);
    TechAddClient("connect", dbTechConnectInit, dbTechConnectLine, dbTechConnectFinal, before,
                  &DBTechSectionConnect, false);
}
