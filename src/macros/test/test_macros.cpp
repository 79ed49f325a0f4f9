// Key macros and key names.
#include <gtest/gtest.h>

#include <cstring>
#include <unistd.h>
#include <map>
#include <string>

#include "macros/macros.h"
#include "utils/utils.h"

namespace {

// Checks the macro tables and the key naming through the public calls, using wrappers that turn
// each returned string into a std::string and free it. Tables, callbacks and the warn-once flag
// are shared by the whole process, so tests undo what they set: macros are deleted, the fake
// display is uninstalled, and the reset test works in a child process. The test without a display
// expects the warning to be still unspent, so no earlier test in the same process may parse an
// extended name without callbacks.
std::string retrieve(char c, int code, bool *interactive = nullptr)
{
    char *text = MacroRetrieve(c, code, interactive);
    if (text == nullptr) return "<none>";
    std::string s = text;
    freeZamix(text);
    return s;
}

std::string name(char c, int code)
{
    char *n = MacroName(c, code);
    std::string s = n;
    freeZamix(n);
    return s;
}

TEST(Macros, DefineRetrieveDelete)
{
    MacroDefine('a', 0, "paint m1");
    // Starts as true so that the check for false proves MacroRetrieve wrote the flag.
    bool inter = true;
    EXPECT_EQ(retrieve('a', 0, &inter), "paint m1");
    EXPECT_FALSE(inter);

    // Redefining replaces, also with the entry's own text.
    char *own = MacroRetrieve('a', 0, nullptr);
    MacroDefineInteractive('a', 0, own);
    freeZamix(own);
    EXPECT_EQ(retrieve('a', 0, &inter), "paint m1");
    EXPECT_TRUE(inter);

    // The character table uses the low seven bits.
    EXPECT_EQ(retrieve((char) ('a' | 0x80), 0), "paint m1");

    // An extended key without a macro of its own falls back to its character.
    EXPECT_EQ(retrieve('a', MACRO_CONTROL | 0x26), "paint m1");
    // The key's own entry now hides the fallback, while the character's macro stays as it was.
    MacroDefine('a', MACRO_CONTROL | 0x26, "erase");
    EXPECT_EQ(retrieve('a', MACRO_CONTROL | 0x26, &inter), "erase");
    EXPECT_FALSE(inter);
    EXPECT_EQ(retrieve('a', 0), "paint m1");
    // Only the low 12 bits of a code choose the extended table.
    EXPECT_EQ(retrieve('a', 0x1000), "paint m1");

    // Deleting the extended entry uncovers the character's macro again.
    MacroDelete('a', MACRO_CONTROL | 0x26);
    EXPECT_EQ(retrieve('a', MACRO_CONTROL | 0x26), "paint m1");
    MacroDelete('a', 0);
    // Set back to true to show that the flag is cleared even when no macro is found.
    inter = true;
    EXPECT_EQ(retrieve('a', 0, &inter), "<none>");
    EXPECT_FALSE(inter);
    MacroDelete('b', 0);    // nothing to delete
}

TEST(Macros, NamesWithoutADisplay)
{
    // For an extended code the character plays no part in the name: 'x' with 0xabc gives "0x0ABC".
    struct {
        char c;
        int code;
        const char *name;
    } cases[] = {
        {'a', 0, "a"}, {'\001', 0, "^A"}, {127, 0, "<del>"}, {'\n', 0, "^J"},
        {0, 0x426, "0x0426"}, {'x', 0xabc, "0x0ABC"}, {0, 0x001, "0x0001"},
    };
    for (const auto &c : cases) EXPECT_EQ(name(c.c, c.code), c.name);
}

TEST(Macros, KeysWithoutADisplay)
{
    // Starts at -1 so that a 0 afterwards must have been written by MacroKey.
    int code = -1;
    EXPECT_EQ(MacroKey("a", &code), 'a');
    EXPECT_EQ(code, 0);
    // The capture spans two extended names but expects one message, which shows that the warning
    // comes only once.
    testing::internal::CaptureStderr();
    EXPECT_EQ(MacroKey("Control_a", &code), 0);
    EXPECT_EQ(code, 0);
    EXPECT_EQ(MacroKey("F1", &code), 0);
    EXPECT_EQ(testing::internal::GetCapturedStderr(),
              "Extended macros are unavailable with this device type.\n");
}

// A display with a few key names.
std::map<int, std::string> keyNames = {{0x26, "a"}, {0x43, "F1"}};

// The pointer returned belongs to the map's string, so it stays valid only while keyNames is left
// unchanged.
const char *fakeName(int keycode)
{
    auto it = keyNames.find(keycode);
    return it == keyNames.end() ? nullptr : it->second.c_str();
}

// Searches by value, since the map is keyed by code; -1 reports an unknown symbol, as MacroKey
// expects.
int fakeCode(const char *sym)
{
    for (const auto &kv : keyNames)
        if (kv.second == sym) return kv.first;
    return -1;
}

TEST(Macros, KeysAndNamesOfADisplay)
{
    MacroSetKeyNames(fakeName, fakeCode);
    // The expected codes are the modifier bits plus the key: 0x800 + 0x400 + 0x200 + 0x100 + 0x26
    // is 0xf26. A repeated Control_ sets the same bit again and changes nothing.
    struct {
        const char *key;
        char c;
        int code;
    } cases[] = {
        {"a", 'a', 0},
        {"XK_F1", 0, 0x43},
        {"F1", 0, 0x43},
        {"Control_a", 0, 0x426},
        {"Shift_Meta_XK_F1", 0, 0x943},
        {"Meta_Control_Capslock_Shift_a", 0, 0xf26},
        {"Control_Control_a", 0, 0x426},
        {"Control_nosuchkey", 0, 0},
    };
    for (const auto &c : cases) {
        int code = -1;
        EXPECT_EQ(MacroKey(c.key, &code), c.c) << c.key;
        EXPECT_EQ(code, c.code) << c.key;
    }
    // Names list the modifiers in a fixed order, so "Shift_Meta_XK_F1" above does not come back as
    // it was typed.
    EXPECT_EQ(name(0, 0x943), "Meta_Shift_XK_F1");
    EXPECT_EQ(name(0, 0xf26), "Meta_Control_Capslock_Shift_XK_a");
    // The low byte 0x77 is not in keyNames, so the whole code is printed in hex, modifier
    // included.
    EXPECT_EQ(name(0, 0x477), "0x0477");    // a key code without a name
    // The callbacks outlive the test unless they are removed here.
    MacroSetKeyNames(nullptr, nullptr);
}

// In a child, so that the other tests keep their macros.
TEST(MacrosDeathTest, ResetForgetsEveryMacroAndTheKeyNames)
{
    // The child reports through its exit status: 0 only if all three macros are gone and the name
    // gives code 0. Had the callbacks survived, "Control_a" would give 0x426. The empty pattern
    // accepts whatever the child writes to stderr, such as the warning about extended macros.
    EXPECT_EXIT(
        {
            MacroDefine('a', 0, "paint red");
            MacroDefineInteractive('b', 0, "box");
            MacroDefine(0, 0x426, "undo");
            MacroSetKeyNames([](int) -> const char * { return "k"; },
                             [](const char *) { return 0x26; });
            MacroReset();
            bool gone = MacroRetrieve('a', 0, nullptr) == nullptr &&
                        MacroRetrieve('b', 0, nullptr) == nullptr &&
                        MacroRetrieve(0, 0x426, nullptr) == nullptr;
            int code = -1;
            MacroKey("Control_a", &code);
            _exit(gone && code == 0 ? 0 : 1);
        },
        testing::ExitedWithCode(0), "");
}

}  // namespace
