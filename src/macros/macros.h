// macros: key macros.  A key bound to a macro runs the macro's text as if
// it had been typed after ':'; an interactive macro first offers its text
// for editing.  Plain characters have one table; extended keys (a display's
// key code with modifier bits) another.
#pragma once

// Extended key codes: the device's key code in bits 0..7 and these
// modifiers.
#define MACRO_SHIFT 0x100
#define MACRO_CAPSLOCK 0x200
#define MACRO_CONTROL 0x400
#define MACRO_META 0x800
#define MACRO_CODE_MASK 0xfff

// Stores a copy of text as the macro of the key: in the extended table when
// the code's low 12 bits are not 0, else in the character table.
void MacroDefine(char c, int code, const char *text);
void MacroDefineInteractive(char c, int code, const char *text);
// A new copy of the key's macro (freeZamix it) or NULL; an extended code
// without a macro of its own falls back to its character's.  *interactive
// (when given) tells whether the macro returned is interactive.
char *MacroRetrieve(char c, int code, bool *interactive);
void MacroDelete(char c, int code);
// A new string (freeZamix it) naming the key for the user.
char *MacroName(char c, int code);
// Parses a key name: the character of a one-character name with *code 0;
// or 0 and the extended key code of a display's key name; 0 and 0 when the
// name cannot be used.
char MacroKey(const char *name, int *code);

// The key names of a display that has them (the X11 display, once open):
// the name of the first key symbol of a device key code (NULL when it has
// none), and the device key code of a key-symbol name (-1 when no such key
// symbol exists).  Without them only single-character keys exist.
typedef const char *(*MacroKeyNameProc)(int keycode);
typedef int (*MacroKeyCodeProc)(const char *keysymName);
void MacroSetKeyNames(MacroKeyNameProc nameOf, MacroKeyCodeProc codeOf);

// Back to the state at program start, for the tests: no macro and no key
// names of a display.
void MacroReset();
