// calma: what the files of the GDS-II reader share: the record input with
// one header of look-ahead, the input scale and the per-structure state.
#pragma once

#include <cstdio>
#include <string>

#include "calma/calma.h"
#include "calma/calmaRec.h"
#include "cif/cif.h"

// ---- record input ----

extern FILE *calmaInputFile;
extern bool calmaLApresent;         // a header is pushed back
extern int calmaLAnbytes;
extern int calmaLArtype;

// The next header: its length (-1 at the end of the input) and type.
void calmaGetHeader(int *nbytes, int *rtype);
// Pushes a header back; only one at a time.
void UNREADRH(int nbytes, int rtype);

// The header of a record of that type: FALSE after a message when the
// input ends (eofMessage, none: silently) or another record comes, which
// is pushed back so that skipping to the end of the element or structure
// finds it (it may be that end).
bool calmaTakeHeader(int type, const char *eofMessage, int *nbytes);

// Typed reads of single-value records; FALSE after a message.
bool calmaReadI2Record(int type, int *value);
bool calmaReadI4Record(int type, int *value);
bool calmaReadStringRecord(int type, std::string *str);
// Data without a header: FALSE at the end of the input.
bool calmaReadI2(int *value);       // unsigned 16 bits
bool calmaReadI4(int *value);
bool calmaReadR8(double *value);

bool calmaSkipBytes(int n);
// Passes over records of the types of set (ended by a negative number).
void calmaSkipSet(const int *set);
bool calmaSkipExact(int type);
bool calmaSkipTo(int type);

// "Error while reading cell "...": " and the message.
void calmaReadError(const char *fmt, ...) __attribute__((format(printf, 1, 2)));
void calmaUnexpected(int expected, int found);
const char *calmaRecordName(int type);

// ---- the reader ----

extern int calmaScaleMul;           // file units times this over that: CIF units
extern int calmaScaleDiv;
extern int calmaStairPaths;         // paths and boundaries of the structure stair-stepped

// A coordinate or width of the file in CIF units.
int calmaScale(int v);

// The element readers, after the element's first record.
void calmaElementBoundary();
void calmaElementBox();
void calmaElementPath();
void calmaElementText();
// An XY record as a point list in CIF units; FALSE when none was read.
bool calmaReadPath(CIFPath **pathp);
// An unmapped layer and datatype, reported once per structure.
void calmaLayerError(const char *message, int layer, int type);
