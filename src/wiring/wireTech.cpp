// wiring: the "wiring" section of the technology file.  Each line names a
// contact type, its size, and the two layers it joins with their surrounds:
//     contact <contact> <size> <layer1> <surround1> <layer2> <surround2>
// A bad line is reported and left out; it never fails the technology.

#include <cstring>

#include "wiring/wireInt.h"

#include "tech/tech.h"
#include "utils/utils.h"

WireContact wireContacts[WIRE_MAX_CONTACTS];
int wireNumContacts = 0;

void WireTechInit()
{
    wireNumContacts = 0;
}

// The largest size or surround of a contact.  A contact is a small thing:
// far larger ones overflow the coordinates of the areas the tool forms
// from them, and short of that leave squares of paint that take the
// design-rule checker minutes.
#define WIRE_MAX_DISTANCE 10000

// An integer field of a contact line, from 0 to WIRE_MAX_DISTANCE; FALSE
// after a message naming it.
static bool wireTechInt(const char *word, const char *field, int *value)
{
    if (!StrIsInt(word)) {
        TechError("%s field must be an integer.\n", field);
        return false;
    }
    int v = StrToIntClamped(word);
    if (v < 0 || v > WIRE_MAX_DISTANCE) {
        TechError("%s field must be from 0 to %d.\n", field, WIRE_MAX_DISTANCE);
        return false;
    }
    *value = v;
    return true;
}

bool WireTechLine(const char *, int argc, char *argv[])
{
    if (strcmp(argv[0], "contact") != 0) {
        TechError("Unknown wiring keyword: %s.  Line ignored.\n", argv[0]);
        return true;
    }
    if (argc != 7) {
        TechError("\"contact\" lines must have exactly 7 arguments.\n");
        return true;
    }
    if (wireNumContacts >= WIRE_MAX_CONTACTS) {
        TechError("Sorry, can't have more than %d contacts.\n", WIRE_MAX_CONTACTS);
        return true;
    }
    WireContact c;
    c.con_type = DBTypeFindNoisy(argv[1]);
    if (c.con_type < 0) return true;
    c.con_layer1 = DBTypeFindNoisy(argv[3]);
    if (c.con_layer1 < 0) return true;
    c.con_layer2 = DBTypeFindNoisy(argv[5]);
    if (c.con_layer2 < 0) return true;
    if (!wireTechInt(argv[2], "3rd", &c.con_size) ||
        !wireTechInt(argv[4], "5th", &c.con_surround1) ||
        !wireTechInt(argv[6], "7th", &c.con_surround2))
        return true;
    wireContacts[wireNumContacts++] = c;
    return true;
}

void WireTechFinal()
{
}
