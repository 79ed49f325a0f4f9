// simpar: a filter that merges parallel transistors of a switch-level
// simulator netlist into one transistor whose width is the sum of theirs.
// Standard input to standard output; it needs nothing of the editor.
#pragma once

#include <cstdint>

// One stored transistor.
struct MosDevice {
    char md_type;               // the first character of the device line
    char *md_gate;
    char *md_source;
    char *md_drain;
    float md_length;
    float md_width;             // summed over the merged lines
    char *md_gateAttr;          // NULL: the line had none
    int32_t md_x, md_y;         // position of the first line
    // Summed over the merged lines; wide enough that the sums of a big
    // netlist cannot overflow.
    int64_t md_sourceArea, md_sourcePerim;
    int64_t md_drainArea, md_drainPerim;
};

// Distinct devices the table holds; the run ends when the count reaches it.
#define SIMPAR_MAX_DEVICES 100000

int simparMain();
// Merges one device line into the table or appends it; absent words are
// NULL.
void simparAddDevice(const char *type, const char *gate, const char *source, const char *drain,
                     const char *length, const char *width, const char *x, const char *y,
                     const char *gateAttr, const char *sourceAttr, const char *drainAttr);
// Area and perimeter of one terminal from its attribute word ("s=A_10,P_12").
void simparParseAttrs(const char *word, int *area, int *perim);
char *simparCopyString(const char *s);
