// Density maps: how many wires cross each column and track of a channel,
// kept by the global router from the channel's own densities as it routes
// net after net; and the records it hangs on channels and nets.

#include <algorithm>
#include <climits>
#include <cstring>

#include "grouter/grouterInt.h"

// Counts of wires per column and per track are kept in arrays with one entry more than the channel
// has positions, so that positions run from 1. Each channel gets two pairs of them: one copied
// from the channel's own densities, and a working pair that starts equal and is raised by
// glDensAdjust as chains are marked. glDensInitAll must run before the records are used, and
// glDensFreeAll releases them along with the penalty lists and saved paths hung on them.
void glDMAlloc(GlDensMap *map, int size, int capacity)
{
    map->dm_max = 0;
    map->dm_entries = size + 1;
    map->dm_capacity = capacity;
    map->dm_counts = (short *) callocZamix(sizeof(short) * (size_t) (size + 1));
}

// Clearing the pointer makes a second call do nothing.
void glDMFree(GlDensMap *map)
{
    if (map->dm_counts != nullptr) freeZamix(map->dm_counts);
    map->dm_counts = nullptr;
}

// Both maps must already be allocated, normally for the same channel and direction. A mismatch is
// reported, and only the shorter length is then copied so that neither array is overrun.
void glDMCopy(const GlDensMap *source, GlDensMap *target)
{
    if (source->dm_entries != target->dm_entries || source->dm_capacity != target->dm_capacity)
        glBotch("glDMCopy");
    // Copy what both can hold.
    int n = std::min(source->dm_entries, target->dm_entries);
    target->dm_max = source->dm_max;
    memcpy(target->dm_counts, source->dm_counts, sizeof(short) * (size_t) n);
}

// Both ends are included. A range outside the map is reported and cut to fit, and an empty one
// gives 0.
int glDMMaxInRange(const GlDensMap *map, int lo, int hi)
{
    if (lo < 1 || hi >= map->dm_entries) {
        glBotch("glDMMaxInRange");
        lo = std::max(lo, 1);
        hi = std::min(hi, map->dm_entries - 1);
    }
    int best = 0;
    for (int i = lo; i <= hi; i++) best = std::max(best, (int) map->dm_counts[i]);
    return best;
}

// The maps must have been allocated for this very channel, since the copy lengths come from the
// channel and not from the maps.
void glDMInitFromChannel(GlChanInfo *info, GCRChannel *ch)
{
    memcpy(info->gc_byColumn.dm_counts, ch->gcr_densityByColumn,
           sizeof(short) * (size_t) (ch->gcr_length + 1));
    info->gc_byColumn.dm_max = ch->gcr_maxColumnDensity;
    memcpy(info->gc_byTrack.dm_counts, ch->gcr_densityByTrack,
           sizeof(short) * (size_t) (ch->gcr_width + 1));
    info->gc_byTrack.dm_max = ch->gcr_maxTrackDensity;
}

void glDensInitAll(GCRChannel *channels, NLNetList *netList)
{
    for (GCRChannel *ch = channels; ch != nullptr; ch = ch->gcr_next) {
        GlChanInfo *info = (GlChanInfo *) callocZamix(sizeof(GlChanInfo));
        info->gc_penalties = nullptr;
        // A column can hold as many wires as there are tracks, and a track as many as there are
        // columns. A channel of 20 columns and 8 tracks gets a column map of 21 entries with
        // capacity 8, and a track map of 9 entries with capacity 20.
        glDMAlloc(&info->gc_byColumn, ch->gcr_length, ch->gcr_width);
        glDMAlloc(&info->gc_byTrack, ch->gcr_width, ch->gcr_length);
        glDMAlloc(&info->gc_workByColumn, ch->gcr_length, ch->gcr_width);
        glDMAlloc(&info->gc_workByTrack, ch->gcr_width, ch->gcr_length);
        glDMInitFromChannel(info, ch);
        glDMCopy(&info->gc_byColumn, &info->gc_workByColumn);
        glDMCopy(&info->gc_byTrack, &info->gc_workByTrack);
        ch->gcr_client = (ClientData) info;
    }
    for (NLNet *net = netList->nnl_nets; net != nullptr; net = net->nnet_next)
        net->nnet_client = (ClientData) callocZamix(sizeof(GlNetInfo));
}

void glDensFreeAll(GCRChannel *channels, NLNetList *netList)
{
    for (GCRChannel *ch = channels; ch != nullptr; ch = ch->gcr_next) {
        GlChanInfo *info = GLCHAN(ch);
        // Channels and nets without a record are passed over, and pointers are cleared after
        // freeing, so the call may be repeated.
        if (info == nullptr) continue;
        glDMFree(&info->gc_byColumn);
        glDMFree(&info->gc_byTrack);
        glDMFree(&info->gc_workByColumn);
        glDMFree(&info->gc_workByTrack);
        glPenFreeList(info->gc_penalties);
        freeZamix(info);
        ch->gcr_client = nullptr;
    }
    for (NLNet *net = netList->nnl_nets; net != nullptr; net = net->nnet_next) {
        GlNetInfo *info = GLNET(net);
        if (info == nullptr) continue;
        glPenFreeList(info->gn_penalties);
        // Saved paths are cleared by the pricing pass; any left go too.
        glPenClearPaths(net);
        freeZamix(info);
        net->nnet_client = nullptr;
    }
}

// Widens the span [*lo, *hi] to include i.
static void glWiden(int *lo, int *hi, int i)
{
    *lo = std::min(*lo, i);
    *hi = std::max(*hi, i);
}

// Adds 1 to the counts of [from, to] outside the net's span [lo, hi].
static bool glRaise(GlDensMap *map, int from, int to, int lo, int hi)
{
    bool grew = false;
    for (int i = from; i <= to; i++) {
        if (i >= lo && i <= hi) continue;
        int n = ++map->dm_counts[i];
        // Reaching the old peak counts as well as passing it: with dm_max 3, a count going from 2
        // to 3 returns true.
        if (n >= map->dm_max) {
            map->dm_max = n;
            grew = true;
        }
    }
    return grew;
}

// Adds the step from pinA to pinB to both maps, leaving out positions the segment already covers
// so that one wire is not counted twice. Returns true if a raised count reached or passed its
// map's peak. Call it before the two pins are marked.
bool glDensAdjust(GlDensMap *byTrack, GlDensMap *byColumn, GCRPin *pinA, GCRPin *pinB,
                  NLNet *net, int segment)
{
    if (pinA == nullptr || pinB == nullptr || pinA->gcr_channel != pinB->gcr_channel) {
        glBotch("glDensAdjust");
        return false;
    }
    // glCrossTakePin marks nothing under this flag, so the densities stay unchanged too.
    if (glDebugSet(glDebGreedy)) return false;
    GCRChannel *ch = pinA->gcr_channel;
    int L = ch->gcr_length, W = ch->gcr_width;

    // The span the net's segment already holds on this channel's edges.
    int colLo = INT_MAX, colHi = INT_MIN, trackLo = INT_MAX, trackHi = INT_MIN;
    auto matches = [net, segment](const GCRPin *p) {
        return p->gcr_net == (GCRNet *) net && p->gcr_segment == segment;
    };
    for (int i = 1; i <= W; i++) {
        if (matches(&ch->gcr_leftPins[i])) {
            // A pin on the left edge pulls the column span to 1 and adds its track. With a left
            // pin on track 3 and a bottom pin in column 5, the spans become columns 1 to 5 and
            // tracks 1 to 3.
            colLo = 1;
            glWiden(&trackLo, &trackHi, i);
        }
        if (matches(&ch->gcr_rightPins[i])) {
            colHi = L;
            glWiden(&trackLo, &trackHi, i);
        }
    }
    for (int i = 1; i <= L; i++) {
        if (matches(&ch->gcr_bottomPins[i])) {
            trackLo = 1;
            glWiden(&colLo, &colHi, i);
        }
        if (matches(&ch->gcr_topPins[i])) {
            trackHi = W;
            glWiden(&colLo, &colHi, i);
        }
    }

    int y1 = std::clamp(std::min(pinA->gcr_y, pinB->gcr_y), 1, W);
    int y2 = std::clamp(std::max(pinA->gcr_y, pinB->gcr_y), 1, W);
    bool grew = glRaise(byTrack, y1, y2, trackLo, trackHi);
    // Pins on the edges may lie outside the counted positions, so both ends are clamped. With L
    // 10, x from 0 to 6 becomes columns 1 to 6; if the segment already spans 1 to 4, only 5 and 6
    // are raised.
    int x1 = std::clamp(std::min(pinA->gcr_x, pinB->gcr_x), 1, L);
    int x2 = std::clamp(std::max(pinA->gcr_x, pinB->gcr_x), 1, L);
    grew |= glRaise(byColumn, x1, x2, colLo, colHi);
    return grew;
}
