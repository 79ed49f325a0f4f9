// Reading text into values and printing values, shared structure included.
#include "lispTest.h"

#include <cstring>

#include "signals/signals.h"

class LispReadTest : public LispTest {
protected:
    // Reads text and prints the value read; messages of the reader first.
    std::string readPrint(const std::string &text)
    {
        std::vector<char> buf(text.begin(), text.end());
        buf.push_back(0);
        fflush(stdout);
        testing::internal::CaptureStdout();
        LispObject *obj = LispParseString(buf.data());
        if (obj != nullptr)
            LispPrint(stdout, obj);
        else
            printf("<none>");
        fflush(stdout);
        std::string out = testing::internal::GetCapturedStdout();
        // Reading makes records outside any evaluation; drop them.
        lispPureEval = true;
        LispCollectGarbage(lispRootStack);
        return out;
    }
};

TEST_F(LispReadTest, Tokens)
{
    struct {
        const char *text;
        const char *printed;
    } cases[] = {
        {"(12um)", "(12 um)"},
        {"(2um)", "Unparsable input character: 2\n()"},
        {"(-x -5 - .5 +7 5.)", "(-x -5 - 0.500000 7 5.000000)"},
        // Beyond the range of an int a number reads as a float, never wrapped.
        {"(010 -0 2147483647 -2147483648 2147483648 -2147483649 4294967396)",
         "(10 0 2147483647 -2147483648 2147483648.000000 -2147483649.000000 "
         "4294967396.000000)"},
        {"(f(x) y)", "(f(x) y)"},
        {"(f(x)) y)", "(f(x))"},
        {"(a)b)", "(a)"},
        {"(a\\ b a\\(c)", "(\"a b\" a(c)"},
        {"(\"a\\\"b\" \"x\")", "(\"a\\\"b\" \"x\")"},
        {"(#t #f #tx '#t)", "(#t #f #tx (quote #t))"},
        {"('(a b) 'c ' d)", "((quote (a b)) (quote c) (quote d))"},
        {"  (  a   ( )  )", "(a ())"},
        {"(--5 +.)", "(0 -5 0.000000)"},
        {"(a\tb)", "Unparsable input character: \t\n()"},
        // Errors: the message, and a list that reads as empty.
        {"(1 2", "Input malformed: missing )\n()"},
        {"(", "Input malformed\n()"},
        {"((a b) (c", "Input malformed: missing )\n()"},
        {"(\"abc)", "Unterminated string\n()"},
        {"(\"abc\\", "Trailing character constant\n()"},
        {"(a ; b)", "Unparsable input character: ;\n()"},
        {"(')", "Unparsable input character: )\n()"},
        // An atom alone, and text after the expression ignored.
        {"42 junk", "42"},
        {"sym", "sym"},
        {"'x", "Unparsable input character: '\n<none>"},
        {"", "Input malformed\n<none>"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(readPrint(c.text), c.printed) << c.text;
}

TEST_F(LispReadTest, ControlCharactersPrintAsCarets)
{
    EXPECT_EQ(readPrint("(a\\\001b \"x\002\")"), "(a^Ab \"x^B\")");
}

TEST_F(LispReadTest, NestingTooDeepIsRefused)
{
    std::string text(20000, '(');
    std::string out = readPrint(text);
    EXPECT_EQ(out, "Input malformed: lists nested too deeply\n()");
    std::string fine = std::string(1000, '(') + std::string(1000, ')');
    EXPECT_EQ(readPrint(fine), fine);
}

TEST_F(LispReadTest, PrintedForms)
{
    struct {
        const char *expr;
        const char *printed;
    } cases[] = {
        {"(list 1 2.5 \"s\" 'sym #t #f)", "(1 2.500000 \"s\" sym #t #f)\n"},
        {"(cons 1 2)", "(1 . 2)\n"},
        {"(cons 1 (cons 2 3))", "(1 2 . 3)\n"},
        {"(list car paint)", "(#proc #proc)\n"},
        {"(lambda (x y) (+ x y))", "(lambda (x y) (+ x y))\n"},
        {"(string->symbol \"a b\")", "\"a b\"\n"},
        {"(symbol->string 'ab)", "\"ab\"\n"},
        {"(list (list) (list (list)))", "(() (()))\n"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(eval(c.expr), c.printed) << c.expr;
}

TEST_F(LispReadTest, SharedStructureIsLabelled)
{
    run("define t (list 3 4)");
    EXPECT_EQ(eval("(list t t)"), "(#1:(3 4) #1)\n");
    // A shared tail: labelled where it first appears inside a list.
    run("define a (cons 1 t)");
    EXPECT_EQ(eval("(list a t)"), "((1 #1:3 4) #1)\n");
    // A leaf bound to a variable and used twice.
    run("define n 5");
    EXPECT_EQ(eval("(list n n 5 5)"), "(#1:5 #1 5 5)\n");
    // Circular lists print finitely and stay usable.
    run("define c (list 1 2)");
    run("set-cdr! (cdr c) c");
    EXPECT_EQ(eval("c"), "#1:(1 2 #1)\n");
    EXPECT_EQ(eval("(car (cdr (cdr c)))"), "1\n");
    run("define d (list 1)");
    run("set-car! d d");
    EXPECT_EQ(eval("d"), "#1:(#1)\n");
    // Labels count in printing order, anew for every print.
    EXPECT_EQ(eval("(list n t n t)"), "(#1:5 #2:(3 4) #1 #2)\n");
}

TEST_F(LispReadTest, DisplayAndShowFrame)
{
    EXPECT_EQ(run("display-object 5"), " => type: #integer\n   value: 5\n");
    EXPECT_EQ(run("display-object 'x"), " => type: #symbol\n   value: x\n");
    EXPECT_EQ(run("display-object car"), " => type: #proc-builtin\n   value: #proc\n");
    EXPECT_EQ(run("display-object paint"), " => type: #proc-zamix\n   value: #proc\n");
    EXPECT_EQ(run("display-object (lambda () 1)"), " => type: #proc-userdef\n   value: (lambda () 1)\n");
    EXPECT_EQ(run("print-object \"a\""), "\"a\"");
    run("define f (lambda (x) (showframe))");
    // The binding holds the parameter's own symbol record, so it is shared
    // with the procedure's parameter list.
    EXPECT_EQ(run("f 7"), " >> (((#1:x . 7)) ((f . (lambda (#1) (showframe))) "
                          "(technology . \"scmos\")))\n");
}

TEST_F(LispReadTest, LongTextsPrintWhole)
{
    std::string big(5000, 'q');
    run("define s \"" + big + "\"");
    EXPECT_EQ(eval("s"), "\"" + big + "\"\n");
}

TEST_F(LispReadTest, InterruptStopsThePrinter)
{
    LispObject *value = lispNewList(nullptr);
    LispPair *p = lispNewPair();
    p->lp_car = lispNewInteger(1);
    p->lp_cdr = lispNewList(nullptr);
    value->lo_u.lo_pair = p;
    fflush(stdout);
    testing::internal::CaptureStdout();
    SigInterruptPending = 1;
    LispPrint(stdout, value);
    SigInterruptPending = 0;
    LispPrint(stdout, value);
    fflush(stdout);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "(1)");
    lispPureEval = true;
    LispCollectGarbage(lispRootStack);
}
