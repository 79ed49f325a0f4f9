// utils: name lookup by unique prefix, pattern matching, strings and the
// small parsers of parameters, rectangles and options.
#pragma once

#include <cstdio>

#include "utils/doubleint.h"
#include "utils/geometry.h"

// Looks a word up by unique prefix, ignoring case, in a table of strings
// ended by NULL. An entry's name ends at its first blank; what follows is
// help text. Returns the entry's index (an exact match always wins), -1
// when the word is a prefix of several names, -2 when it matches none.
int Lookup(const char *str, const char *const *table);
// The same over a table of records of `stride` bytes whose first field is
// the name pointer, ended by a record whose name is NULL.
int LookupStruct(const char *str, const void *table, int stride);
// The first string that contains the character, -1 if none.
int LookupAny(char c, const char *const *table);
// The first string exactly equal to the name (case counts), -1 if none.
int LookupFull(const char *name, const char *const *table);

// TRUE when the whole string matches the glob pattern: '*', '?', classes
// "[abx-z]" and '\' quoting the next character.
bool Match(const char *pattern, const char *string);

// A private copy (mallocZamix) of str, NULL for NULL. With a slot, the
// slot's old string is freed and the slot receives the copy.
char *StrDup(char **oldstr, const char *str);
// TRUE when the line is all white space (with comment, also when it begins
// with '#').
bool StrIsWhite(const char *line, bool comment);
// TRUE for an optional sign followed only by decimal digits (the empty
// string and a lone sign included).
bool StrIsInt(const char *s);
// The value of a word StrIsInt accepted, held to the range of an int: a count
// too large to hold means as many as an int can say, never a wrapped one.
int StrToIntClamped(const char *s);
// The value of a word StrIsInt accepted; FALSE when it does not fit an int
// (the empty word and a lone sign read as 0).
bool StrToInt(const char *s, int *value);

// Parameter setters: with a value word, set the parameter (a bad word is
// reported and changes nothing); then print the value to the file, or to
// the terminal when file is NULL.
void SetIntParam(int *parm, const char *valueS, FILE *file);
void SetBoolParam(int *parm, const char *valueS, FILE *file);
void SetDoubleIntParam(DoubleInt *parm, const char *valueS, FILE *file);

// Reads the four numbers of a "rect" line (xbot ybot xtop ytop) after
// skipping `skip` characters, and the rest of the line. FALSE for a
// malformed line or a coordinate outside the planes' range (reported).
bool GetRect(FILE *fin, int skip, Rect *rect);

// The number the string begins with, 0 when it begins with none.
double PortAtof(const char *s);

// The value of the one-letter option in (*pargv)[0] ("-Tvalue" or "-T
// value"); *pargc counts the words left after the current one. NULL, after
// "-%c requires a following %s", when there is none.
char *ArgGetValue(int *pargc, char ***pargv, const char *argType);
