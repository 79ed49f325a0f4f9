// Program text in files: load-scm reads a file expression by expression and
// evaluates each in the calling frame; save-scm appends one printed object.
#include <cstdio>
#include <string>
#include <vector>

#include "lisp/lispInt.h"
#include "signals/signals.h"
#include "textio/textio.h"

// Directories load-scm searches after the current one while
// scm-library-path is unbound: the CAD tree's own library.
static const char lispDefaultLibrary[] = "~cad/lib/zamix/scm";

namespace {

// Closes the file on every way out.
struct lispFileCloser {
    FILE *f;
    ~lispFileCloser()
    {
        if (f != nullptr)
            fclose(f);
    }
};

}  // namespace

// A failure with the file's name and a line number.
static LispObject *lispFileFail(const char *fmt, const std::string &file, int line)
{
    TxPrintf(fmt, file.c_str(), line);
    LispStackDisplay();
    return nullptr;
}

// Evaluates one complete expression read from a file; FALSE after the
// messages when it fails.
static bool lispLoadExpression(std::string &text, const std::string &file, int line,
                               LispPair *frame)
{
    std::vector<char> buffer(text.begin(), text.end());
    buffer.push_back(0);
    text.clear();
    LispObject *expr = LispParseString(buffer.data());
    LispObject *value = expr != nullptr ? lispEvalObject(expr, frame) : nullptr;
    if (value == nullptr) {
        if (!SigInterruptPending)
            TxPrintf("Error evaluating file %s, line %d\n", file.c_str(), line);
        LispStackDisplay();
        return false;
    }
    if (lispVarIsTrue(lispSymEchoResult, frame)) {
        LispPrint(stdout, value);
        TxPrintf("\n");
    }
    return true;
}

LispObject *lispFnLoadScm(const char *name, LispPair *args, LispPair *frame)
{
    if (lispChainLength(args) != 1 || args->lp_car->lo_kind != LISP_STRING)
        return lispFail("Usage: (%s string)\n", name);
    std::string library = lispDefaultLibrary;
    LispObject *path = LispLookup(lispSymLibraryPath, frame);
    if (path != nullptr) {
        if (path->lo_kind != LISP_STRING)
            return lispFail("%s: scm-library-path is not a string\n", name);
        library = path->lo_u.lo_string;
    }
    // The expressions may change the string object; keep the name apart.
    std::string file = args->lp_car->lo_u.lo_string;
    lispFileCloser closer{PathOpen(file.c_str(), "r", nullptr, ".", library.c_str(), nullptr)};
    FILE *f = closer.f;
    if (f == nullptr) {
        TxPrintf("%s: could not open file %s for reading\n", name, file.c_str());
        LispStackDisplay();
        return nullptr;
    }

    lispRootScope root(args);
    std::string text;
    int line = 1;
    int depth = 0;
    int c;
    while ((c = getc(f)) != EOF) {
        if (c == '"' && depth > 0) {
            // Strings are stored as they are; a backslash takes the byte
            // after it along.
            text += (char) c;
            auto stored = [&]() {
                c = getc(f);
                if (c == '\n')
                    line++;
                if (c != EOF)
                    text += (char) c;
                return c != EOF;
            };
            bool closed = false;
            while (!closed && stored()) {
                if (c == '"')
                    closed = true;
                else if (c == '\\' && !stored())
                    break;
            }
            if (!closed)
                return lispFileFail("Error reading file %s, line %d\n", file, line);
            continue;
        }
        if (c == ';') {
            while ((c = getc(f)) != EOF && c != '\n') {
            }
            if (c == '\n')
                line++;
            continue;
        }
        if (c == '\n') {
            line++;
            c = ' ';
        } else if (c == '\t') {
            c = ' ';
        }
        if (depth == 0) {
            if (c == ' ')
                continue;
            if (c != '(')
                return lispFileFail("Error reading file %s, line %d\n", file, line);
        }
        text += (char) c;
        if (c == '(') {
            depth++;
        } else if (c == ')' && --depth == 0) {
            if (!lispLoadExpression(text, file, line, frame))
                return nullptr;
        }
    }
    if (depth > 0)
        return lispFileFail("Error reading file %s, line %d\n", file, line);
    return lispNewBoolean(true);
}

LispObject *lispFnSaveScm(const char *name, LispPair *args, LispPair *)
{
    if (lispChainLength(args) != 2 || args->lp_car->lo_kind != LISP_STRING)
        return lispFail("Usage: (%s str obj)\n", name);
    std::string file = args->lp_car->lo_u.lo_string;
    FILE *f = PathOpen(file.c_str(), "a", nullptr, ".", nullptr, nullptr);
    if (f == nullptr) {
        TxPrintf("%s: could not open file %s for writing\n", name, file.c_str());
        LispStackDisplay();
        return nullptr;
    }
    fputs(";\n", f);
    LispPrint(f, lispNth(args, 1));
    fputs("\n", f);
    // A full disk must not pass for a saved entry.
    bool written = !ferror(f);
    if (fclose(f) != 0)
        written = false;
    if (!written) {
        TxPrintf("%s: could not write file %s\n", name, file.c_str());
        LispStackDisplay();
        return nullptr;
    }
    return lispNewBoolean(true);
}
