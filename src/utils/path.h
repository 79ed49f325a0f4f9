// utils: search paths, opening files along them, keyword files and the
// "displays" table.
#pragma once

#include <cstdio>
#include <string>

#include "utils/clientData.h"

// A search path is one string of directories separated by blanks, tabs,
// newlines or colons. An element may begin with "~" (HOME), "~cad" (the
// installation: CAD_HOME, else the home of user cad) or "~user"; "." and a
// leading "./" stand for the current directory.

// Copies one path element, expanded, from *psource to *pdest (room `size`
// characters with the terminating zero) and advances both. Returns the room
// left, or -1 when a '~' does not expand or the result would not fit.
int PathExpand(const char **psource, char **pdest, int size);

// Opens a file: the extension (when given) is appended unless the name
// already ends with it; names beginning with '~' (expanded), '/', "./" or
// "../" are opened as written, others in each directory of `path` in turn
// (the current directory when path is NULL), then of `library`. Cell files
// go through the file-lock layer. The name tried last is kept in a static
// buffer that *pRealName is set to. NULL when nothing opened.
FILE *PathOpen(const char *name, const char *mode, const char *ext, const char *path,
               const char *library, char **pRealName);

// The name with a leading "~" form expanded (only the first element; the
// rest is kept as written); the name itself when that fails.
std::string PathExpandName(const std::string &name);

// Creates a fresh temporary file "<path>.<7 characters>" for writing,
// refusing to reuse any existing name, with the permissions the file at
// path has (else those a new file gets): written whole and then renamed
// to path, it replaces the file only once all of it is there.  The
// descriptor, or -1 when none can be created.
int PathCreateTemp(const char *path, std::string *tempName);

// Calls proc(directory "/" file, cdata) for each element of the path until
// it returns nonzero; TRUE when a call stopped it.
bool PathEnum(const char *path, const char *file, int (*proc)(const char *name, ClientData cdata),
              ClientData cdata);

// Replaces *pathptr (from mallocZamix) by a new string: old text, a blank
// and the word.
void PathAppend(char **pathptr, const char *word);

// The path with the prefix written before every element that begins with
// neither '/' nor '~', in a static buffer (NULL when it would not fit).
char *PathPrefix(const char *path, const char *prefix);

// Keyword files: each line goes to the clients whose keyword begins with
// the line's first word, in the order added, until one returns nonzero;
// 1 also ends the search along the path.
struct PathVisitClient {
    PathVisitClient *pvc_next;
    char *pvc_keyword;                              // private copy
    int (*pvc_proc)(char *line, ClientData cdata);
    ClientData pvc_cdata;
};

struct PathVisit {
    PathVisitClient *pv_first;
    PathVisitClient *pv_last;
};

PathVisit *PathVisitInit();
void PathVisitAddClient(PathVisit *pv, const char *keyword,
                        int (*proc)(char *line, ClientData cdata), ClientData cdata);
// Reads the file in each directory of the path; TRUE when a client ended
// the search. FALSE at once without clients.
bool PathVisitFiles(const char *path, const char *file, PathVisit *pv);
void PathVisitFree(PathVisit *pv);

// Looks the terminal (NULL: the terminal of standard input) up in the
// "displays" table found along the path and, on its line, points the
// outputs at static copies of its words; otherwise leaves them alone.
void FindDisplay(const char *tty, const char *file, const char *path, char **graphicsPort,
                 char **mousePort, char **displayType, char **monitorType);
