// The reader: text into values.  Tokens are told apart by their first two
// characters; blanks between tokens are spaces only.
#include <cctype>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <string>

#include "lisp/lispInt.h"
#include "textio/textio.h"

// Lists nested deeper than this are refused, so that reading never runs the
// processor stack out.
#define LISP_MAX_READ_NESTING 5000

static inline bool lispIsLetter(char c)
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

static inline bool lispIsDigit(char c)
{
    return c >= '0' && c <= '9';
}

// The punctuation that may begin and continue a symbol.
static inline bool lispIsSymbolPunct(char c)
{
    // The test for 0 is needed because strchr also finds the terminating NUL of its list. Without
    // it the end of the text would count as symbol punctuation and the loop in lispScanToken would
    // run past it.
    return c != 0 && strchr("+-.*/<=>!?:$%_&~^#,@", c) != nullptr;
}

bool lispIsSymbolStart(char c)
{
    // Digits are left out: a word such as 90v cannot begin a symbol unless a backslash stands
    // before the 9.
    return lispIsLetter(c) || c == '\\' || lispIsSymbolPunct(c);
}

bool lispIsSymbolChar(char c)
{
    // A backslash is not accepted here. lispScanToken handles it apart, since it takes the next
    // character with it, and lispWordAsSymbol relies on this answer to escape a backslash in a
    // command word.
    return lispIsLetter(c) || lispIsDigit(c) || lispIsSymbolPunct(c);
}

// Where a sign, a number or a boolean ends.
static inline bool lispEndsToken(char c)
{
    return c == 0 || isspace((unsigned char) c) || c == '(' || c == ')';
}

static inline void lispSkipBlanks(char **cursor)
{
    // A tab or newline between elements is not skipped; it reaches lispReadAtom, which refuses it
    // as unparsable.
    while (**cursor == ' ')
        (*cursor)++;
}

// Finds the kind and the end of the token at s without building a value. On an error, end tells
// the caller what happened: at s the character cannot begin a token, beyond s a number had no
// digits, and for a string it marks the NUL or the trailing backslash.
int lispScanToken(const char *s, bool afterQuote, const char **end)
{
    char c = s[0];
    char n = c != 0 ? s[1] : 0;

    // This must come before the number test, which would also accept a lone sign and then fail for
    // want of digits. It makes the "-" of (- 5 3) a symbol, and equally the "." of (a . b), which
    // therefore reads as a list of three elements.
    if ((c == '+' || c == '-' || c == '.') && lispEndsToken(n)) {
        *end = s + 1;
        return LISP_TOK_SYMBOL1;
    }
    // The second character decides, so -5 and -.5 go to the number scan while -x falls through to
    // the symbol rules.
    if ((lispIsDigit(c) || c == '.' || c == '-' || c == '+')
        && (lispIsDigit(n) || n == '.' || n == '-' || n == '+' || lispEndsToken(n))) {
        const char *p = s;
        bool digits = false;
        if (*p == '+' || *p == '-')
            p++;
        while (lispIsDigit(*p)) {
            p++;
            digits = true;
        }
        // One point is taken at most: 1.2.3 ends after 1.2, and .3 is left as the next token.
        if (*p == '.') {
            p++;
            while (lispIsDigit(*p)) {
                p++;
                digits = true;
            }
        }
        *end = p;
        return digits ? LISP_TOK_NUMBER : LISP_TOK_ERROR;
    }
    if (c == '"') {
        const char *p = s + 1;
        while (*p != '"') {
            if (*p == 0) {
                *end = p;
                return LISP_TOK_ERROR;
            }
            // Stepping over both characters keeps an escaped quote from closing the string; the
            // test on p[1] keeps the step from jumping over the NUL.
            if (*p == '\\') {
                if (p[1] == 0) {
                    *end = p;
                    return LISP_TOK_ERROR;
                }
                p += 2;
            } else {
                p++;
            }
        }
        *end = p + 1;
        return LISP_TOK_STRING;
    }
    // After a quote mark #t is left to the symbol rules, as is a longer word such as #tx.
    if (c == '#' && (n == 't' || n == 'f') && lispEndsToken(s[2]) && !afterQuote) {
        *end = s + 2;
        return LISP_TOK_BOOLEAN;
    }
    if (!lispIsSymbolStart(c)) {
        *end = s;
        return LISP_TOK_ERROR;
    }
    const char *p = s + 1;
    if (c == '\\') {
        if (*p != 0)
            p++;
    }
    // Parentheses opened inside a symbol belong to it, so a(b) is one token. A ")" at level 0
    // closes the surrounding list and ends the symbol.
    int level = 0;
    for (;;) {
        char ch = *p;
        if (ch == '\\') {
            // A backslash that is the last character counts alone, so that the NUL still stops the
            // loop.
            p += p[1] != 0 ? 2 : 1;
        } else if (ch == '(') {
            level++;
            p++;
        } else if (ch == ')' && level > 0) {
            level--;
            p++;
        } else if (ch != ')' && lispIsSymbolChar(ch)) {
            p++;
        } else {
            break;
        }
    }
    *end = p;
    return LISP_TOK_SYMBOL;
}

LispObject *lispMakeNumber(const char *s, const char *end)
{
    // The copy confines the conversion to the token: for 1.5e3 the scan ends after 1.5, but strtod
    // on the full text would go on and give 1500.
    std::string text(s, end);
    if (text.find('.') != std::string::npos)
        return lispNewFloat(strtod(text.c_str(), nullptr));
    // strtoll sets errno on overflow but does not clear it on success, so an older ERANGE would be
    // mistaken for a new one.
    errno = 0;
    long long v = strtoll(text.c_str(), nullptr, 10);
    // Integers outside the int range become floats: 2147483647 stays an integer where int has 32
    // bits, 2147483648 does not.
    if (errno == ERANGE || v < INT_MIN || v > INT_MAX)
        return lispNewFloat(strtod(text.c_str(), nullptr));
    return lispNewInteger((int) v);
}

// Reads one token that is not a list and moves the cursor behind it. A nullptr result means that
// the message has already been printed.
LispObject *lispReadAtom(char **cursor, bool afterQuote)
{
    char *s = *cursor;
    if (*s == 0) {
        TxPrintf("Input malformed\n");
        return nullptr;
    }
    const char *end;
    int kind = lispScanToken(s, afterQuote, &end);
    char c = s[0];

    if (c == '"') {
        if (kind == LISP_TOK_ERROR) {
            TxPrintf(*end == '\\' ? "Trailing character constant\n" : "Unterminated string\n");
            *cursor = (char *) end;
            return nullptr;
        }
        // The text between the quotes is taken with its backslashes, unlike a symbol's name, which
        // loses them below.
        std::string text((const char *) s + 1, end - 1);
        *cursor = (char *) end;
        return lispNewString(text.c_str());
    }
    switch (kind) {
    case LISP_TOK_SYMBOL1: {
        char name[2] = {c, 0};
        *cursor = s + 1;
        return lispNewSymbol(LispIntern(name));
    }
    case LISP_TOK_NUMBER:
        *cursor = (char *) end;
        return lispMakeNumber(s, end);
    case LISP_TOK_BOOLEAN:
        *cursor = s + 2;
        return lispNewBoolean(s[1] == 't');
    case LISP_TOK_SYMBOL: {
        // Each backslash is dropped and the character after it is kept, which undoes
        // lispWordAsSymbol: \90v gives the name 90v.
        std::string name;
        for (const char *p = s; p < end; p++) {
            if (*p == '\\') {
                if (p + 1 < end)
                    name += *++p;
            } else {
                name += *p;
            }
        }
        *cursor = (char *) end;
        return lispNewSymbol(LispIntern(name.c_str()));
    }
    default:
        if (end > s) {
            // A number token without a digit.
            *cursor = (char *) end;
            return lispMakeNumber(s, end);
        }
        TxPrintf("Unparsable input character: %c\n", c);
        return nullptr;
    }
}

// Reads the elements of a list up to its ")" (the cursor is left on it).
// *failed reports a failure, after the message.
static LispPair *lispReadElements(char **cursor, bool *failed, int depth)
{
    *failed = false;
    // The outermost list has depth 0, so 5001 levels are read and the next one is refused.
    if (depth > LISP_MAX_READ_NESTING) {
        TxPrintf("Input malformed: lists nested too deeply\n");
        *failed = true;
        return nullptr;
    }
    lispSkipBlanks(cursor);
    if (**cursor == 0) {
        TxPrintf("Input malformed\n");
        *failed = true;
        return nullptr;
    }
    LispPair *first = nullptr;
    LispObject *hook = nullptr;     // the empty list the next pair hangs from
    for (;;) {
        if (**cursor == ')')
            return first;
        if (**cursor == 0) {
            TxPrintf("Input malformed: missing )\n");
            *failed = true;
            return nullptr;
        }
        LispObject *element;
        bool quoted = false;
        if (**cursor == '\'') {
            quoted = true;
            (*cursor)++;
            lispSkipBlanks(cursor);
        }
        if (**cursor == '(') {
            (*cursor)++;
            // On success the cursor stands on the inner ")", which must be stepped over here or it
            // would end this list as well.
            LispPair *nested = lispReadElements(cursor, failed, depth + 1);
            if (*failed)
                return nullptr;
            (*cursor)++;    // the nested list's ")"
            element = lispNewList(nested);
        } else {
            element = lispReadAtom(cursor, quoted);
            if (element == nullptr) {
                *failed = true;
                return nullptr;
            }
        }
        // 'x is built as the list (quote x): datum holds x and the empty end, head holds the
        // symbol and the list made of datum.
        if (quoted) {
            LispPair *datum = lispNewPair();
            datum->lp_car = element;
            datum->lp_cdr = lispNewList(nullptr);
            LispPair *head = lispNewPair();
            head->lp_car = lispNewSymbol(LispIntern("quote"));
            head->lp_cdr = lispNewList(datum);
            element = lispNewList(head);
        }
        // Every pair gets its own empty list as its cdr, and the next pair is stored inside that
        // object. For (a b), the cdr of a's pair starts empty and is then filled with b's pair,
        // whose own empty cdr ends the list.
        LispPair *pair = lispNewPair();
        pair->lp_car = element;
        pair->lp_cdr = lispNewList(nullptr);
        if (first == nullptr)
            first = pair;
        else
            hook->lo_u.lo_pair = pair;
        hook = pair->lp_cdr;
        lispSkipBlanks(cursor);
    }
}

LispPair *lispReadList(char **cursor)
{
    bool failed;
    // The cursor must already be past the "(". An empty list and a failed read both return nullptr
    // here, as the flag is not passed on.
    return lispReadElements(cursor, &failed, 0);
}

// Reads the first value in text and ignores what follows it. A list that fails gives an empty list
// object, while an atom that fails gives nullptr, so a caller cannot detect every failure by
// testing for nullptr.
LispObject *LispParseString(char *text)
{
    char *cursor = text;
    lispSkipBlanks(&cursor);
    if (*cursor == '(') {
        cursor++;
        bool failed;
        LispPair *first = lispReadElements(&cursor, &failed, 0);
        return lispNewList(failed ? nullptr : first);
    }
    return lispReadAtom(&cursor, false);
}
