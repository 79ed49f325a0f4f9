// The records of the X event relay's pipe: the layout of the X client
// library's event structure on a 32-bit machine (4-byte words in the
// machine's own byte order), written field by field whatever this
// machine's own event structure looks like. Shared by the relay program
// and the driver that reads its pipe.
#pragma once

#include <cstdint>
#include <cstring>

#define GRX_RECORD_SIZE 96

// Event types (the X protocol's numbers).
#define GRX_KEYPRESS 2
#define GRX_BUTTONPRESS 4
#define GRX_BUTTONRELEASE 5
#define GRX_EXPOSE 12
#define GRX_CREATENOTIFY 16
#define GRX_CONFIGURENOTIFY 22

// Byte offsets. Every record starts with type, serial, send_event and
// display (always 0: a pointer means nothing in another process).
#define GRX_OFF_TYPE 0
#define GRX_OFF_SERIAL 4
#define GRX_OFF_SEND_EVENT 8
#define GRX_OFF_DISPLAY 12
// Keys and buttons.
#define GRX_OFF_INPUT_WINDOW 16
#define GRX_OFF_INPUT_ROOT 20
#define GRX_OFF_INPUT_SUBWINDOW 24
#define GRX_OFF_INPUT_TIME 28
#define GRX_OFF_INPUT_X 32
#define GRX_OFF_INPUT_Y 36
#define GRX_OFF_INPUT_X_ROOT 40
#define GRX_OFF_INPUT_Y_ROOT 44
#define GRX_OFF_INPUT_STATE 48
#define GRX_OFF_INPUT_DETAIL 52  // key code or button
#define GRX_OFF_INPUT_SAME_SCREEN 56
// Exposure.
#define GRX_OFF_EXPOSE_WINDOW 16
#define GRX_OFF_EXPOSE_X 20
#define GRX_OFF_EXPOSE_Y 24
#define GRX_OFF_EXPOSE_WIDTH 28
#define GRX_OFF_EXPOSE_HEIGHT 32
#define GRX_OFF_EXPOSE_COUNT 36
// Window creation: the parent comes first.
#define GRX_OFF_CREATE_PARENT 16
#define GRX_OFF_CREATE_WINDOW 20
// A change of size or place.
#define GRX_OFF_CONFIG_EVENT 16
#define GRX_OFF_CONFIG_WINDOW 20
#define GRX_OFF_CONFIG_X 24
#define GRX_OFF_CONFIG_Y 28
#define GRX_OFF_CONFIG_WIDTH 32
#define GRX_OFF_CONFIG_HEIGHT 36
#define GRX_OFF_CONFIG_BORDER 40
#define GRX_OFF_CONFIG_ABOVE 44
#define GRX_OFF_CONFIG_OVERRIDE 48

static inline void GrxPutWord(unsigned char *rec, int offset, uint32_t value)
{
    memcpy(rec + offset, &value, sizeof value);
}

static inline uint32_t GrxWord(const unsigned char *rec, int offset)
{
    uint32_t value;
    memcpy(&value, rec + offset, sizeof value);
    return value;
}

// Coordinates may be negative.
static inline int GrxInt(const unsigned char *rec, int offset)
{
    return (int)(int32_t)GrxWord(rec, offset);
}

// The fields of a key or button event.
struct GrxInputFields {
    uint32_t serial;
    bool sendEvent;
    uint32_t window, root, subwindow, time;
    int x, y, xRoot, yRoot;
    uint32_t state;
    uint32_t detail;  // key code or button number
    bool sameScreen;
};

static inline void grxPackHead(unsigned char *rec, int type, uint32_t serial, bool sendEvent)
{
    memset(rec, 0, GRX_RECORD_SIZE);
    GrxPutWord(rec, GRX_OFF_TYPE, (uint32_t)type);
    GrxPutWord(rec, GRX_OFF_SERIAL, serial);
    GrxPutWord(rec, GRX_OFF_SEND_EVENT, sendEvent ? 1 : 0);
    GrxPutWord(rec, GRX_OFF_DISPLAY, 0);
}

// type: GRX_KEYPRESS, GRX_BUTTONPRESS or GRX_BUTTONRELEASE.
static inline void GrxPackInput(unsigned char *rec, int type, const GrxInputFields &f)
{
    grxPackHead(rec, type, f.serial, f.sendEvent);
    GrxPutWord(rec, GRX_OFF_INPUT_WINDOW, f.window);
    GrxPutWord(rec, GRX_OFF_INPUT_ROOT, f.root);
    GrxPutWord(rec, GRX_OFF_INPUT_SUBWINDOW, f.subwindow);
    GrxPutWord(rec, GRX_OFF_INPUT_TIME, f.time);
    GrxPutWord(rec, GRX_OFF_INPUT_X, (uint32_t)f.x);
    GrxPutWord(rec, GRX_OFF_INPUT_Y, (uint32_t)f.y);
    GrxPutWord(rec, GRX_OFF_INPUT_X_ROOT, (uint32_t)f.xRoot);
    GrxPutWord(rec, GRX_OFF_INPUT_Y_ROOT, (uint32_t)f.yRoot);
    GrxPutWord(rec, GRX_OFF_INPUT_STATE, f.state);
    GrxPutWord(rec, GRX_OFF_INPUT_DETAIL, f.detail);
    GrxPutWord(rec, GRX_OFF_INPUT_SAME_SCREEN, f.sameScreen ? 1 : 0);
}

static inline void GrxPackExpose(unsigned char *rec, uint32_t serial, bool sendEvent,
                                 uint32_t window, int x, int y, int width, int height, int count)
{
    grxPackHead(rec, GRX_EXPOSE, serial, sendEvent);
    GrxPutWord(rec, GRX_OFF_EXPOSE_WINDOW, window);
    GrxPutWord(rec, GRX_OFF_EXPOSE_X, (uint32_t)x);
    GrxPutWord(rec, GRX_OFF_EXPOSE_Y, (uint32_t)y);
    GrxPutWord(rec, GRX_OFF_EXPOSE_WIDTH, (uint32_t)width);
    GrxPutWord(rec, GRX_OFF_EXPOSE_HEIGHT, (uint32_t)height);
    GrxPutWord(rec, GRX_OFF_EXPOSE_COUNT, (uint32_t)count);
}

struct GrxConfigureFields {
    uint32_t serial;
    bool sendEvent;
    uint32_t event, window;
    int x, y, width, height, border;
    uint32_t above;
    bool overrideRedirect;
};

static inline void GrxPackConfigure(unsigned char *rec, const GrxConfigureFields &f)
{
    grxPackHead(rec, GRX_CONFIGURENOTIFY, f.serial, f.sendEvent);
    GrxPutWord(rec, GRX_OFF_CONFIG_EVENT, f.event);
    GrxPutWord(rec, GRX_OFF_CONFIG_WINDOW, f.window);
    GrxPutWord(rec, GRX_OFF_CONFIG_X, (uint32_t)f.x);
    GrxPutWord(rec, GRX_OFF_CONFIG_Y, (uint32_t)f.y);
    GrxPutWord(rec, GRX_OFF_CONFIG_WIDTH, (uint32_t)f.width);
    GrxPutWord(rec, GRX_OFF_CONFIG_HEIGHT, (uint32_t)f.height);
    GrxPutWord(rec, GRX_OFF_CONFIG_BORDER, (uint32_t)f.border);
    GrxPutWord(rec, GRX_OFF_CONFIG_ABOVE, f.above);
    GrxPutWord(rec, GRX_OFF_CONFIG_OVERRIDE, f.overrideRedirect ? 1 : 0);
}
