// Test driver: routes channel files stand-alone, as the channel router's
// debugging entry does, and prints every routed channel.
//     chanfile [-c] [-r] [-d] file ...
// -c runs the column checks after every phase, -r routes through the
// router's channel route (along the longer axis, again mirrored when
// errors remain) instead of the plain file route, -d writes both dumps
// of each routed channel into the working directory.

#include <cstring>

#include "gcr/gcr.h"
#include "router/router.h"

static GCRChannel *routeWithRouter(const char *name)
{
    GCRChannel *ch = gcrReadChannelFile(name);
    if (ch == nullptr) return nullptr;
    int total = 0;
    RtrChannelRoute(ch, &total);
    gcrRouterErrors = total;
    gcrShowResult(ch, true);
    return ch;
}

int main(int argc, char **argv)
{
    RtrTechInit();
    bool router = false, dump = false;
    int i = 1;
    for (; i < argc && argv[i][0] == '-'; i++) {
        if (strcmp(argv[i], "-c") == 0)
            gcrSkipChecks = 0;
        else if (strcmp(argv[i], "-r") == 0)
            router = true;
        else if (strcmp(argv[i], "-d") == 0)
            dump = true;
    }
    gcrShowRoutedChannel = router ? 0 : 1;
    int status = 0;
    for (; i < argc; i++) {
        printf("== %s\n", argv[i]);
        fflush(stdout);
        GCRChannel *ch = router ? routeWithRouter(argv[i]) : GCRRouteFromFile(argv[i]);
        if (ch == nullptr) {
            status = 1;
            continue;
        }
        printf("Errors: %d\n", gcrRouterErrors);
        if (dump) {
            GCRDumpChannel(ch);
            gcrDumpChannelFile(ch);
        }
        GCRFreeChannel(ch);
        rtrFBClear();
    }
    return status;
}
