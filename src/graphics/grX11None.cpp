// The X11 display types "XWIND" and "X11" in a build without the X11
// client library: selecting them fails and says so.
#include "graphics/grInt.h"
#include "textio/textio.h"

bool GrX11SetDisplay(char *, char *, char *)
{
    TxError("This version of Zamix was built without the X11 display driver.\n");
    return false;
}
