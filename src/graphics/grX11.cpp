// The X11 display types "XWIND" and "X11". The X11 driver itself is not part
// of this build yet; until it is, selecting it fails and says so.
#include "graphics/grInt.h"
#include "textio/textio.h"

bool GrX11SetDisplay(char *, char *, char *)
{
    TxError("This version of Zamix has no X11 display driver yet.\n");
    return false;
}
