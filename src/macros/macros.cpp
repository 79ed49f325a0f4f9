// Key macro tables and key names.
#include <cstdio>
#include <cstring>

#include "macros/macros.h"
#include "utils/utils.h"

// Keeps the text bound to each key in two fixed arrays, one indexed by a character's low seven
// bits and one by the low 12 bits of an extended code. Defining, retrieving and deleting all
// choose their entry through macroSlot. Text is copied on the way in and again on the way out, so
// the tables own their strings and a caller owns what it gets. Translation between keys and names
// does not touch the tables; for extended keys it relies on two callbacks that a display may
// install.
struct macroEntry {
    char *text;         // private copy, or NULL
    bool interactive;
};

static macroEntry macroChars[128];
static macroEntry macroExtended[MACRO_CODE_MASK + 1];
// Cleared after the first complaint about an extended key name, so the message is not repeated;
// MacroReset arms it again.
static bool macroWarnExtended = true;
static MacroKeyNameProc macroKeyName = nullptr;
static MacroKeyCodeProc macroKeyCode = nullptr;

static char *macroCopy(const char *text)
{
    size_t n = strlen(text) + 1;
    char *copy = (char *) mallocZamix(n);
    memcpy(copy, text, n);
    return copy;
}

// The table entry a key's macro is kept in.
static macroEntry *macroSlot(char c, int code)
{
    // A code whose low 12 bits are 0 counts as a plain character: 0x1000 & 0xfff is 0, so entry 0
    // of macroExtended is never used.
    if (code & MACRO_CODE_MASK)
        return &macroExtended[code & MACRO_CODE_MASK];
    // The mask keeps the index in 0..127 even where char is signed and c is negative.
    return &macroChars[c & 0x7f];
}

static void macroStore(char c, int code, const char *text, bool interactive)
{
    macroEntry *e = macroSlot(c, code);
    // Copy first: text may be the entry's own text.
    char *copy = macroCopy(text);
    if (e->text) freeZamix(e->text);
    e->text = copy;
    e->interactive = interactive;
}

void MacroDefine(char c, int code, const char *text)
{
    macroStore(c, code, text, false);
}

void MacroDefineInteractive(char c, int code, const char *text)
{
    macroStore(c, code, text, true);
}

char *MacroRetrieve(char c, int code, bool *interactive)
{
    macroEntry *e = macroSlot(c, code);
    if (e->text == nullptr && (code & MACRO_CODE_MASK))
        e = &macroChars[c & 0x7f];
    // With no macro the flag is still written, as false, so the caller never reads a stale value.
    if (interactive) *interactive = e->text ? e->interactive : false;
    return e->text ? macroCopy(e->text) : nullptr;
}

// Clears only the exact entry, without the fallback of MacroRetrieve: a deleted extended key then
// answers with its character's macro again.
void MacroDelete(char c, int code)
{
    macroEntry *e = macroSlot(c, code);
    if (e->text) freeZamix(e->text);
    e->text = nullptr;
    e->interactive = false;
}

char *MacroName(char c, int code)
{
    if (code & MACRO_CODE_MASK) {
        const char *sym = macroKeyName ? (*macroKeyName)(code & 0xff) : nullptr;
        if (sym) {
            // The four modifier prefixes and "XK_" take at most 31 characters, so 40 extra bytes
            // also hold the terminator.
            char *name = (char *) mallocZamix(strlen(sym) + 40);
            snprintf(name, strlen(sym) + 40, "%s%s%s%sXK_%s",
                     (code & MACRO_META) ? "Meta_" : "",
                     (code & MACRO_CONTROL) ? "Control_" : "",
                     (code & MACRO_CAPSLOCK) ? "Capslock_" : "",
                     (code & MACRO_SHIFT) ? "Shift_" : "", sym);
            return name;
        }
        // Three hex digits after "0x0" and the terminator take 7 bytes: 0x426 gives "0x0426".
        char *name = (char *) mallocZamix(8);
        snprintf(name, 8, "0x0%03X", code & MACRO_CODE_MASK);
        return name;
    }
    char *name = (char *) mallocZamix(6);
    TxCharName(name, c);
    return name;
}

char MacroKey(const char *name, int *code)
{
    *code = 0;
    size_t len = strlen(name);
    // A one-character name skips this branch even when a display has key names, so "a" stays the
    // character 'a'.
    if (macroKeyCode && len > 1) {
        static const struct { const char *prefix; int bit; } mods[] = {
            {"Meta_", MACRO_META}, {"Control_", MACRO_CONTROL},
            {"Capslock_", MACRO_CAPSLOCK}, {"Shift_", MACRO_SHIFT},
        };
        int bits = 0;
        // Passes repeat until one strips nothing, so prefixes may come in any order or twice.
        // "Shift_Meta_XK_F1" loses Shift_ in the first pass and Meta_ in the second, giving the
        // bits 0x900.
        for (bool found = true; found;) {
            found = false;
            for (const auto &m : mods) {
                size_t n = strlen(m.prefix);
                if (strncmp(name, m.prefix, n) == 0) {
                    bits |= m.bit;
                    name += n;
                    found = true;
                }
            }
        }
        if (strncmp(name, "XK_", 3) == 0) name += 3;
        // An unknown symbol discards the modifiers too, so that *code is 0 and not a bare
        // modifier.
        int keycode = (*macroKeyCode)(name);
        *code = keycode < 0 ? 0 : (bits | (keycode & 0xff));
        return 0;
    }
    if (len == 1) return name[0];
    if (len > 1 && macroWarnExtended) {
        TxError("Extended macros are unavailable with this device type.\n");
        macroWarnExtended = false;
    }
    return 0;
}

void MacroSetKeyNames(MacroKeyNameProc nameOf, MacroKeyCodeProc codeOf)
{
    macroKeyName = nameOf;
    macroKeyCode = codeOf;
}

void MacroReset()
{
    for (macroEntry &e : macroChars) {
        if (e.text) freeZamix(e.text);
        e = macroEntry{nullptr, false};
    }
    for (macroEntry &e : macroExtended) {
        if (e.text) freeZamix(e.text);
        e = macroEntry{nullptr, false};
    }
    macroWarnExtended = true;
    MacroSetKeyNames(nullptr, nullptr);
}
