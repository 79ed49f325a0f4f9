// utils: the foundation every module stands on: allocation and internal
// errors, geometry, hash tables, heaps, stacks, lists and queues, large
// integers, name lookup and small parsers, search paths, file locks and
// child processes.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>

// One opaque word handed back to callbacks; pointer-sized so that it can
// carry either a pointer or an integer.
typedef void *ClientData;
#define INT2CD(i) ((ClientData)(intptr_t)(i))
#define CD2INT(cd) ((int)(intptr_t)(cd))

// ---- allocation and internal errors ----

// The system's allocator. A block handed to freeZamix stays allocated, its
// contents untouched, until the next call of mallocZamix, callocZamix or
// freeZamix, so a loop may free a record and then read its link field.
// mallocZamix never returns an unusable block: when memory runs out it
// reports the failure and ends the program (exit status 1).
void *mallocZamix(size_t nbytes);
void *callocZamix(size_t nbytes);   // mallocZamix, then zero-filled
void freeZamix(void *block);        // a block must be freed once only

// The shared buffer an internal-error report is formatted into.
extern char NiceAbortMessage[1024];

// Numbers and prints the report waiting in NiceAbortMessage with advice to
// the user, and returns: the program carries on.
void NiceAbort();

// Called whenever a signal cuts NiceAbort's long pause short (set by the
// signal module, so that a terminate signal is acted on during the pause).
extern void (*NiceAbortWakeProc)();

// A failed consistency check: formats "<label> botched: ..." into
// NiceAbortMessage, writes it to standard error and calls NiceAbort, which
// numbers and reports it; the caller then carries on.
void ReportBotch(const char *label);

// The release name followed by a comma-separated list of patch names; a
// static buffer, rebuilt on every call.
char *MainPatchList();

// Debugging entry points of the allocator ("*malloc", "*memstats"). This
// allocator keeps no records, so they have no effect.
int mallocVerify();                                 // TRUE
void mallocTraceOn(const char *fileName);
void mallocTraceOff();
void mallocTraceOnlyWatched(int onlyWatched);
void mallocTraceWatch(void *block);
void mallocTraceUnWatch(void *block);
void mallocSizeStats(int *cumSizes, int *curSizes, int *cumTotal, int *curTotal);
void mallocPageStats(FILE *out);

// ---- geometry ----

struct Point {
    int p_x;
    int p_y;
};

// A tile covers xbot <= x < xtop, ybot <= y < ytop.
struct Rect {
    Point r_ll;
    Point r_ur;
};
#define r_xbot r_ll.p_x
#define r_ybot r_ll.p_y
#define r_xtop r_ur.p_x
#define r_ytop r_ur.p_y

// x' = a*x + b*y + c, y' = d*x + e*y + f.
struct Transform {
    int t_a, t_b, t_c, t_d, t_e, t_f;
};

// (0, 0, 0, 0): where an empty bounding box starts.
extern const Rect GeoNullRect;

extern const Transform GeoIdentityTransform;     // 1 0 0  0  1 0
extern const Transform GeoUpsideDownTransform;   // y mirrored
extern const Transform GeoSidewaysTransform;     // x mirrored
extern const Transform Geo90Transform;           // quarter turn clockwise
extern const Transform Geo180Transform;          // half turn
extern const Transform Geo270Transform;          // quarter turn counter-clockwise

// Position codes: label text positions and compass directions, clockwise
// from north.
#define GEO_CENTER 0
#define GEO_NORTH 1
#define GEO_NORTHEAST 2
#define GEO_EAST 3
#define GEO_SOUTHEAST 4
#define GEO_SOUTH 5
#define GEO_SOUTHWEST 6
#define GEO_WEST 7
#define GEO_NORTHWEST 8

extern const int GeoOppositePos[9];

// Inputs are read before any output is written, so a result may be one of
// the inputs.
void GeoTransPoint(const Transform *t, const Point *p, Point *result);
void GeoTransRect(const Transform *t, const Rect *r, Rect *result);     // canonical result
void GeoTranslateTrans(const Transform *t, int dx, int dy, Transform *result);
void GeoTransTranslate(int dx, int dy, const Transform *t, Transform *result);
// The transform that applies first, then second.
void GeoTransTrans(const Transform *first, const Transform *second, Transform *result);
void GeoInvertTrans(const Transform *t, Transform *result);
int GeoTransPos(const Transform *t, int pos);

// A direction or position name (unique prefix, either case): its code, -1
// when ambiguous, -2 when unknown (or not Manhattan with manhattanOnly).
// verbose reports the problem and lists the legal names.
int GeoNameToPos(const char *name, bool manhattanOnly, bool verbose);
const char *GeoPosToName(int pos);

// Grow target to cover r; TRUE when target changed. GeoInclude ignores
// empty rectangles; GeoIncludeAll ignores only inverted ones.
bool GeoInclude(const Rect *r, Rect *target);
bool GeoIncludeAll(const Rect *r, Rect *target);
void GeoIncludePoint(const Point *p, Rect *target);

// Clip r to area in place; a disjoint r comes out inverted.
void GeoClip(Rect *r, const Rect *area);
void GeoClipPoint(Point *p, const Rect *area);
void GeoCanonicalRect(const Rect *r, Rect *result);

// Calls func(piece, cdata) for each piece of area outside clip (the top and
// bottom pieces full width, then right and left); TRUE unless some call
// returned FALSE.
bool GeoDisjoint(const Rect *area, const Rect *clip,
                 bool (*func)(Rect *piece, ClientData cdata), ClientData cdata);

int GeoPointExtent(const Point *p);
int GeoPointSide(const Rect *r, const Point *p);
int GeoRectSide(const Rect *r, const Rect *other);
int geoTrueFunc();
void GeoDecomposeTransform(const Transform *t, bool *upsideDown, int *angle);
void PrintTrans(const Transform *t);
void PrintRect(const Rect *r);

// ---- hash tables ----

// Key types of a table.
#define HT_STRINGKEYS 0     // a string, copied into the entry
#define HT_WORDKEYS 1       // one word (a pointer or an integer), not copied
#define HT_TWOWORDKEYS 2    // two words, copied; n >= 3: n words
#define HT_CLIENTKEYS (-1)  // client procedures (HashInitClient)

// Keys of two or n words are arrays of pointer-sized words.
typedef uintptr_t HashWord;

struct HashEntry {
    ClientData h_value;     // the client's word, NULL when the entry is made
    HashEntry *h_next;      // next entry of the same bucket
    union {
        ClientData h_ptr;       // one-word and client keys
        HashWord h_words[1];    // two or n words, stored inline
        char h_name[sizeof(ClientData)];  // a string with its zero, inline
    } h_key;
};

// Procedures of a table with client-defined keys.
typedef int (*HashCompareProc)(ClientData storedKey, ClientData key);  // 0: equal
typedef ClientData (*HashCopyProc)(ClientData key);  // the word stored for a new key
typedef int (*HashHashProc)(ClientData key);
typedef void (*HashKillProc)(ClientData storedKey);

struct HashTable {
    HashEntry **ht_table;   // ht_size chain heads
    int ht_size;            // a power of two, at least 2
    int ht_nEntries;
    int ht_downShift;       // 29 for 2 buckets, one less for each doubling
    int ht_mask;            // ht_size - 1
    int ht_keyType;         // HT_... or n >= 3
    HashCopyProc ht_copyFn;
    HashCompareProc ht_compareFn;
    HashHashProc ht_hashFn;
    HashKillProc ht_killFn;
};

// A cursor over a table, in caller storage.
struct HashSearch {
    int hs_nextIndex;
    HashEntry *hs_h;
};

// A key is the string for string keys, the word itself (cast) for one-word
// and client keys, a pointer to the words for two or n words.
void HashInit(HashTable *table, int nBuckets, int keyType);
void HashInitClient(HashTable *table, int nBuckets, int keyType,
                    HashCompareProc compareFn, HashCopyProc copyFn,
                    HashHashProc hashFn, HashKillProc killFn);
HashEntry *HashLookOnly(HashTable *table, const void *key);  // NULL if absent
HashEntry *HashFind(HashTable *table, const void *key);      // made if absent
void HashStartSearch(HashSearch *hs);
HashEntry *HashNext(HashTable *table, HashSearch *hs);       // NULL at the end
void HashKill(HashTable *table);      // entries and buckets, not the values
void HashFreeKill(HashTable *table);  // the values (from mallocZamix) too
void HashStats(HashTable *table);

// ---- large integers ----

// A non-negative integer of up to 62 bits: high * 2^31 + low, with bit 31
// of low clear when normalised. Passed and returned by value.
struct DoubleInt {
    uint32_t dl_low;
    uint32_t dl_high;
};

DoubleInt DoubleAdd(DoubleInt a, DoubleInt b);
DoubleInt DoubleMultI(DoubleInt d, int m);    // m >= 0
DoubleInt DoubleMultII(int a, int b);         // a, b >= 0
double DoubleToReal(DoubleInt d);
void DoubleString(DoubleInt d, char *buf);    // decimal; room for 21 chars
void DoubleInit();                            // start-up self-test

// ---- heaps, stacks, lists and queues ----

// Key types of a heap.
#define HE_INT 1
#define HE_DLONG 2          // DoubleInt
#define HE_FLOAT 3
#define HE_DOUBLE 4

union HeapKey {
    int hk_int;
    DoubleInt hk_dlong;
    float hk_float;
    double hk_double;
};

struct HeapEntry {
    char *he_id;
    ClientData he_spare;    // read by nothing
    HeapKey he_key;
};

// Entries he_list[1 .. he_used]; the children of i are 2i and 2i + 1.
struct Heap {
    HeapEntry *he_list;     // room for he_size + 2 entries; [0] is scratch
    int he_size;            // a power of two, at least 2
    int he_used;
    int he_built;           // 0 until the heap order is first established
    int he_stringId;        // ids are private string copies
    int he_big;             // 1: biggest key on top; 0: smallest
    int he_keyType;         // HE_...
};

void HeapInit(Heap *heap, int size, int biggestOnTop, int stringIds);
void HeapInitType(Heap *heap, int size, int biggestOnTop, int stringIds, int keyType);
// key points to an int, DoubleInt, float or double as the key type says.
void HeapAdd(Heap *heap, const void *key, char *id);
HeapEntry *HeapRemoveTop(Heap *heap, HeapEntry *entry);  // NULL when empty
HeapEntry *HeapLookAtTop(Heap *heap);                    // NULL when empty
void HeapKill(Heap *heap, void (*func)(Heap *heap, int index));
void HeapFreeIdFunc(Heap *heap, int index);
void HeapDump(Heap *heap);

// A stack of pointers, kept in chunks.
struct stackBody {
    stackBody *sb_next;     // the older chunk
    ClientData sb_data[1];  // st_incr slots
};

struct Stack {
    int st_incr;            // items per chunk
    ClientData *st_ptr;     // the next free slot
    stackBody *st_body;     // the current (newest) chunk
};

Stack *StackNew(int itemsPerChunk);
void StackFree(Stack *stack);
void StackPush(ClientData item, Stack *stack);
ClientData StackPop(Stack *stack);    // NULL when empty
ClientData StackLook(Stack *stack);   // NULL when empty
// Newest chunk first (its slots from the first up to the top), then each
// older chunk; index counts calls from 1; stops when func returns nonzero.
void StackEnum(Stack *stack, int (*func)(ClientData item, int index, ClientData cdata),
               ClientData cdata);
void StackCopy(Stack *source, Stack **dest, bool copyStrings);

// A singly linked list; callers make nodes with mallocZamix and add them
// at the front.
struct List {
    ClientData list_first;  // the item
    List *list_next;
};

ClientData ListPop(List **list);      // NULL for an empty list
bool ListContainsP(ClientData item, List *list);
void ListDealloc(List *list);         // the nodes, not the items
void ListDeallocC(List *list);        // the items and the nodes
int ListLength(List *list);
List *ListReverseCopy(List *list);

// A growable double-ended queue, used circularly.
struct DQueue {
    int dq_size;            // items held
    int dq_maxSize;         // capacity
    int dq_front;           // the free slot before the first item
    int dq_rear;            // the free slot after the last item
    ClientData *dq_data;    // dq_maxSize + 1 slots
};

void DQueueInit(DQueue *q, int capacity);
void DQueueFree(DQueue *q);
void DQueuePushFront(DQueue *q, ClientData item);
void DQueuePushRear(DQueue *q, ClientData item);
ClientData DQueuePopFront(DQueue *q);  // NULL when empty
ClientData DQueuePopRear(DQueue *q);   // NULL when empty
void DQueueResize(DQueue *q, int capacity);
void DQueueCopy(DQueue *dest, DQueue *src);  // dest empty

// ---- name lookup and small parsers ----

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

// ---- search paths and keyword files ----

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

// ---- file locks ----

struct CellDef;

// The outcome of the last flock_open: 0 opened as asked; 1 locked by
// someone else, opened for reading only; 2 outside the current directory,
// opened for reading only.
extern int flock_flag;

// One lock record this process holds.
struct FlockEntry {
    char *fe_name;          // the record's file name
    FlockEntry *fe_next;
};

void flock_init();          // once at start-up, before any cell file opens
FILE *flock_open(const char *name, const char *ext, const char *mode);
FILE *flock_lock_file(const char *name, FILE *f);
void flock_remove_all();    // at exit: every held record and the run record
void flock_print_list();
void flock_close(FILE *f, CellDef *def, const char *name);
void flock_close_wlist();
FlockEntry *flock_find(const char *name);
void flock_add(char *name); // keeps the name itself, not a copy

// ---- child processes ----

// Records a forked child so that ChildWait can reap it later.
void ChildRegister(int pid);
// Waits for that registered child; 1 with its wait status in *status (when
// given), -1 when it is not registered or the system wait fails. Children
// reaped meanwhile keep their status for their own wait.
int ChildWait(int pid, int *status);
// A child that has ended (an already reaped one first); its id, or -1.
int ChildWaitAny(int *status);
