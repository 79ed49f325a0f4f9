/*
 * Shows how far the X11 driver's request stream has got.
 */
#include "grX11Probe.h"

#include "graphics/grX11Int.h"

unsigned long grx11ProbeNextRequest()
{
    return grXdpy != nullptr ? NextRequest(grXdpy) : 0;
}

void grx11ProbeSync()
{
    if (grXdpy != nullptr)
        XSync(grXdpy, False);
}
