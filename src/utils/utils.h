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

// A failed consistency check: formats "<label> botched: ..." into
// NiceAbortMessage, writes it to standard error and calls NiceAbort, which
// numbers and reports it; the caller then carries on.
void ReportBotch(const char *label);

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

// ---- hash tables ----

// ---- heaps, stacks, lists and queues ----

// ---- large integers ----

// ---- name lookup and small parsers ----

// ---- search paths and keyword files ----

// ---- file locks ----

// ---- child processes ----
