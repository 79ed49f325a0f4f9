// calma: the GDS-II stream's records, as the reader and the writer use
// them: a big-endian header of the record's length (header included), its
// type and the type of its data.
#pragma once

// Record types.
#define CALMA_HEADER 0
#define CALMA_BGNLIB 1
#define CALMA_LIBNAME 2
#define CALMA_UNITS 3
#define CALMA_ENDLIB 4
#define CALMA_BGNSTR 5
#define CALMA_STRNAME 6
#define CALMA_ENDSTR 7
#define CALMA_BOUNDARY 8
#define CALMA_PATH 9
#define CALMA_SREF 10
#define CALMA_AREF 11
#define CALMA_TEXT 12
#define CALMA_LAYER 13
#define CALMA_DATATYPE 14
#define CALMA_WIDTH 15
#define CALMA_XY 16
#define CALMA_ENDEL 17
#define CALMA_SNAME 18
#define CALMA_COLROW 19
#define CALMA_TEXTNODE 20
#define CALMA_NODE 21
#define CALMA_TEXTTYPE 22
#define CALMA_PRESENTATION 23
#define CALMA_SPACING 24
#define CALMA_STRING 25
#define CALMA_STRANS 26
#define CALMA_MAG 27
#define CALMA_ANGLE 28
#define CALMA_UINTEGER 29
#define CALMA_USTRING 30
#define CALMA_REFLIBS 31
#define CALMA_FONTS 32
#define CALMA_PATHTYPE 33
#define CALMA_GENERATIONS 34
#define CALMA_ATTRTABLE 35
#define CALMA_STYPTABLE 36
#define CALMA_STRTYPE 37
#define CALMA_ELFLAGS 38
#define CALMA_ELKEY 39
#define CALMA_LINKTYPE 40
#define CALMA_LINKKEYS 41
#define CALMA_NODETYPE 42
#define CALMA_PROPATTR 43
#define CALMA_PROPVALUE 44
#define CALMA_BOX 45
#define CALMA_BOXTYPE 46
#define CALMA_PLEX 47
#define CALMA_BGNEXTN 48
#define CALMA_ENDEXTN 49
#define CALMA_TAPENUM 50
#define CALMA_TAPECODE 51
#define CALMA_STRCLASS 52
#define CALMA_RESERVED 53
#define CALMA_FORMAT 54
#define CALMA_MASK 55
#define CALMA_ENDMASKS 56
#define CALMA_LIBDIRSIZE 57
#define CALMA_SRFNAME 58
#define CALMA_LIBSECUR 59
#define CALMA_NUMRECORDTYPES 57     // those with a name

// Data types.
#define CALMA_NODATA 0
#define CALMA_BITARRAY 1
#define CALMA_I2 2
#define CALMA_I4 3
#define CALMA_R8 5
#define CALMA_ASCII 6

// Bits of STRANS.
#define CALMA_STRANS_UPSIDEDOWN 0x8000

#define CALMA_HEADERLENGTH 4
