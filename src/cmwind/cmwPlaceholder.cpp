// FIRST, MINIMAL FORM of the colour-map window: the client is not
// registered yet, so no colour-map window can be opened.
#include "cmwind/cmwind.h"

void CMWinit()
{
}
