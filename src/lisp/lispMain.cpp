// The command interpreter's entry points: start-up, the binding of the
// technology name, and the evaluation of one typed command.
#include <string>
#include <vector>

#include "lisp/lispInt.h"
#include "signals/signals.h"
#include "textio/textio.h"

int lispEvalDepth = 0;
bool lispCommandFile = false;

const char *lispSymEchoInput;
const char *lispSymEchoOutput;
const char *lispSymEchoResult;
const char *lispSymTraceZamix;
const char *lispSymGCFrequency;
const char *lispSymStackDepth;
const char *lispSymLibraryPath;
const char *lispSymTechnology;

LispBuiltinRow LispBuiltin[LISP_NBUILTINS] = {
    {"boolean?", -1, LISP_BI_PROC, lispFnBooleanP, nullptr},
    {"symbol?", -1, LISP_BI_PROC, lispFnSymbolP, nullptr},
    {"list?", -1, LISP_BI_PROC, lispFnListP, nullptr},
    {"pair?", -1, LISP_BI_PROC, lispFnPairP, nullptr},
    {"number?", -1, LISP_BI_PROC, lispFnNumberP, nullptr},
    {"string?", -1, LISP_BI_PROC, lispFnStringP, nullptr},
    {"procedure?", -1, LISP_BI_PROC, lispFnProcedureP, nullptr},
    {"car", -1, LISP_BI_PROC, lispFnCar, nullptr},
    {"cdr", -1, LISP_BI_PROC, lispFnCdr, nullptr},
    {"cons", -1, LISP_BI_PROC, lispFnCons, nullptr},
    {"set-car!", -1, LISP_BI_PROC, lispFnSetCar, nullptr},
    {"set-cdr!", -1, LISP_BI_PROC, lispFnSetCdr, nullptr},
    {"null?", -1, LISP_BI_PROC, lispFnNullP, nullptr},
    {"list", -1, LISP_BI_PROC, lispFnList, nullptr},
    {"length", -1, LISP_BI_PROC, lispFnLength, nullptr},
    {"eval", -1, LISP_BI_PROC, lispFnEval, nullptr},
    {"apply", -1, LISP_BI_PROC, lispFnApply, nullptr},
    {"eqv?", -1, LISP_BI_PROC, lispFnEqv, nullptr},
    {"+", -1, LISP_BI_PROC, lispFnAdd, nullptr},
    {"*", -1, LISP_BI_PROC, lispFnMul, nullptr},
    {"-", -1, LISP_BI_PROC, lispFnSub, nullptr},
    {"/", -1, LISP_BI_PROC, lispFnDiv, nullptr},
    {"truncate", -1, LISP_BI_PROC, lispFnTruncate, nullptr},
    {"zero?", -1, LISP_BI_PROC, lispFnZeroP, nullptr},
    {"positive?", -1, LISP_BI_PROC, lispFnPositiveP, nullptr},
    {"negative?", -1, LISP_BI_PROC, lispFnNegativeP, nullptr},
    {"string-append", -1, LISP_BI_PROC, lispFnStringAppend, nullptr},
    {"symbol->string", -1, LISP_BI_PROC, lispFnSymbolToString, nullptr},
    {"string->symbol", -1, LISP_BI_PROC, lispFnStringToSymbol, nullptr},
    {"number->string", -1, LISP_BI_PROC, lispFnNumberToString, nullptr},
    {"string->number", -1, LISP_BI_PROC, lispFnStringToNumber, nullptr},
    {"string-length", -1, LISP_BI_PROC, lispFnStringLength, nullptr},
    {"string-compare", -1, LISP_BI_PROC, lispFnStringCompare, nullptr},
    {"string-ref", -1, LISP_BI_PROC, lispFnStringRef, nullptr},
    {"string-set!", -1, LISP_BI_PROC, lispFnStringSet, nullptr},
    {"substring", -1, LISP_BI_PROC, lispFnSubstring, nullptr},
    {"load-scm", -1, LISP_BI_PROC, lispFnLoadScm, nullptr},
    {"save-scm", -1, LISP_BI_PROC, lispFnSaveScm, nullptr},
    {"spawn", -1, LISP_BI_PROC, lispFnSpawn, nullptr},
    {"wait", -1, LISP_BI_PROC, lispFnWait, nullptr},
    {"collect-garbage", -1, LISP_BI_PROC, lispFnCollectGarbage, nullptr},
    {"error", -1, LISP_BI_PROC, lispFnError, nullptr},
    {"showframe", -1, LISP_BI_PROC, lispFnShowFrame, nullptr},
    {"display-object", -1, LISP_BI_PROC, lispFnDisplayObject, nullptr},
    {"print-object", -1, LISP_BI_PROC, lispFnPrintObject, nullptr},
    {"getpoint", -1, LISP_BI_PROC, lispFnGetPoint, nullptr},
    {"getbox", -1, LISP_BI_PROC, lispFnGetBox, nullptr},
    {"getpaint", -1, LISP_BI_PROC, lispFnGetPaint, nullptr},
    {"getselpaint", -1, LISP_BI_PROC, lispFnGetSelPaint, nullptr},
    {"getlabel", -1, LISP_BI_PROC, lispFnGetLabel, nullptr},
    {"getsellabel", -1, LISP_BI_PROC, lispFnGetSelLabel, nullptr},
    {"getcellnames", -1, LISP_BI_PROC, lispFnGetCellNames, nullptr},
    {"zamix", -1, LISP_BI_FORM, lispFnZamix, nullptr},
    {"quote", -1, LISP_BI_FORM, lispFnQuote, nullptr},
    {"lambda", -1, LISP_BI_FORM, lispFnLambda, nullptr},
    {"let", -1, LISP_BI_FORM, lispFnLet, nullptr},
    {"let*", -1, LISP_BI_FORM, lispFnLetStar, nullptr},
    {"letrec", -1, LISP_BI_FORM, lispFnLetRec, nullptr},
    {"cond", -1, LISP_BI_FORM, lispFnCond, nullptr},
    {"begin", -1, LISP_BI_FORM, lispFnBegin, nullptr},
    {"define", -1, LISP_BI_BIND, lispFnDefine, nullptr},
    {"set!", -1, LISP_BI_BIND, lispFnSetBang, nullptr},
    {"if", -1, LISP_BI_IF, lispFnIf, nullptr},
};

// The main loop hands every typed command to the interpreter.
static void lispEvaluateProc(int argc, char **argv, bool fromCommandFile, ClientData)
{
    LispEvaluate(argc, argv, fromCommandFile);
}

int (*lispDispatchProc)(int argc, char **argv, bool trace, bool fileMode) = TxLispDispatch;

void LispInit()
{
    TxSetInterpreter(lispEvaluateProc, nullptr);
    if (lispRootStack != nullptr)
        return;
    lispRootStack = lispNewList(nullptr);
    lispInitBuiltins();
    lispSymEchoInput = LispIntern("scm-echo-parser-input");
    lispSymEchoOutput = LispIntern("scm-echo-parser-output");
    lispSymEchoResult = LispIntern("scm-echo-result");
    lispSymTraceZamix = LispIntern("scm-trace-zamix");
    lispSymGCFrequency = LispIntern("scm-gc-frequency");
    lispSymStackDepth = LispIntern("scm-stack-display-depth");
    lispSymLibraryPath = LispIntern("scm-library-path");
    lispSymTechnology = LispIntern("technology");
    lispNewGlobalFrame();
    lispRootBase = lispRootStack->lo_u.lo_pair;
    lispPureEval = false;
    LispCollectGarbage(lispRootStack);
}

void LispSetTech(const char *name)
{
    LispAddBinding(lispNewSymbol(lispSymTechnology), lispNewString(name), lispGlobalFrame);
    lispPureEval = false;
    LispCollectGarbage(lispRootStack);
}

// Characters that make a command line an expression of the language: such
// a line is read exactly as typed.
static bool lispWordIsExpression(const char *word)
{
    for (const char *p = word; *p != 0; p++)
        if (*p == '(' || *p == ')' || *p == '"' || *p == '\'')
            return true;
    return false;
}

// TRUE when the reader takes text, followed by a blank, as exactly one
// token that ends where the text ends.
static bool lispReadsAsOneToken(const std::string &text)
{
    std::string probe = text + " ";
    const char *end;
    int kind = lispScanToken(probe.c_str(), false, &end);
    return kind != LISP_TOK_ERROR && end == probe.c_str() + text.size();
}

// The text that reads as the one symbol named exactly word: every
// character the reader would stop at, or would read otherwise, is escaped.
static std::string lispWordAsSymbol(const char *word)
{
    std::string text;
    for (const char *p = word; *p != 0; p++) {
        char c = *p;
        bool letter = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
        if ((p == word && !letter) || !lispIsSymbolChar(c))
            text += '\\';
        text += c;
    }
    return text;
}

void LispEvaluate(int argc, char *argv[], bool fromCommandFile)
{
    bool savedCommandFile = lispCommandFile;
    lispCommandFile = fromCommandFile;
    lispEvalDepth++;

    // Words that are not an expression keep their meaning as editor
    // command words: one that would not read as exactly one token (a/b[2],
    // 90v, 2:1, 12um) is made to read as the symbol of exactly that text.
    bool expression = false;
    for (int i = 0; i < argc; i++)
        if (lispWordIsExpression(argv[i]))
            expression = true;
    // Bytes the reader would stop at (controls, bytes of 128 and above) get
    // a backslash, so that they stay in the symbol or word; inside a
    // double-quoted string the reader takes every byte as it is, so the
    // string keeps the text as typed.
    std::string text = "(";
    bool inString = false;
    for (int i = 0; i < argc; i++) {
        std::string word;
        for (const char *p = argv[i]; *p != 0; p++) {
            if (inString) {
                if (*p == '"') {
                    inString = false;
                } else if (*p == '\\' && p[1] != 0) {
                    word += *p++;
                }
                word += *p;
                continue;
            }
            if (*p == '"') {
                inString = true;
            } else if (*p == '\\' && p[1] != 0) {
                // An escape typed outside a string takes the next byte.
                word += *p++;
            }
            if ((signed char) *p < 32)
                word += '\\';
            word += *p;
        }
        if (!expression && !word.empty() && !lispReadsAsOneToken(word))
            word = lispWordAsSymbol(argv[i]);
        text += word;
        text += ' ';
    }
    text += ')';

    if (lispEvalDepth == 1)
        lispPureEval = true;
    if (lispVarIsTrue(lispSymEchoInput, lispGlobalFrame))
        TxPrintf(" [ %s ]\n", text.c_str());

    std::vector<char> buffer(text.begin(), text.end());
    buffer.push_back(0);
    LispObject *expr = LispParseString(buffer.data());
    LispObject *result = nullptr;
    if (expr != nullptr) {
        if (lispVarIsTrue(lispSymEchoOutput, lispGlobalFrame)) {
            TxPrintf(" >> ");
            LispPrint(stdout, expr);
            TxPrintf("\n\n");
        }
        SigInterruptOnInput = 0;
        SigInterruptPending = 0;
        result = lispEvalObject(expr, lispGlobalFrame);
    }
    if (expr != nullptr && result != nullptr) {
        if (lispVarIsTrue(lispSymEchoResult, lispGlobalFrame)) {
            LispPrint(stdout, result);
            TxPrintf("\n");
        }
    } else if (SigInterruptPending) {
        TxPrintf("[Evaluation Interrupted]\n");
    }

    if (lispEvalDepth == 1)
        LispCollectGarbage(lispRootStack);
    lispEvalDepth--;
    lispCommandFile = savedCommandFile;
}

void LispReset()
{
    if (lispGlobalFrame != nullptr) lispGlobalFrame->lp_car->lo_u.lo_pair = nullptr;
    lispStressCollect = false;
    lispDispatchProc = TxLispDispatch;
    LispSetEditorProcs(nullptr, nullptr);
}
