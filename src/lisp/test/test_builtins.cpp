// The builtins: one table of expressions and what evaluating them prints,
// run as typed commands (each wrapped in begin), once plainly and once with
// a full collection before every call.
#include "lispTest.h"

namespace {

// Checks the builtins by the exact text they print, error messages and stack traces included.
// runTable sends each row through eval and compares the whole output, and two tests run it, the
// second with lispStressCollect set. The remaining tests need several commands in a row: they
// build up bindings with run, which leaves the echo alone, and look at them with eval. Those
// bindings live in the global frame, which the fixture resets before each test.
struct Case {
    const char *expr;
    const char *output;     // with scm-echo-result on
};

// Stack traces of a builtin called from the top of a typed command.
#define TRACE(name) "Stack trace:\n\tcalled from: " name "\n\tcalled from: begin\n\tcalled from: -top-level-\n"

// The rows run in order in one global frame, so a row must not leave a binding that a later one
// trips over: (set! nowhere 1) relies on nowhere being unbound. Integers are 32 bits wide and
// wrap, so 65536 * 65536 = 2^32 leaves 0, while truncate stops at the limits and string->number
// turns 4294967396, too big for an integer, into a float. In the string-set! row 321 is stored as
// 321 - 256 = 65, and 200 is read back as 200 - 256 = -56.
const Case builtinCases[] = {
    // type predicates
    {"(list (boolean? #f) (boolean? 0) (symbol? 'a) (symbol? \"a\") (number? 1) (number? 1.5))",
     "(#t #f #t #f #t #t)\n"},
    {"(list (string? \"a\") (procedure? car) (procedure? paint) (procedure? (lambda () 1)) (procedure? 'car))",
     "(#t #t #t #t #f)\n"},
    {"(list (list? (list)) (list? (list 1)) (list? (cons 1 2)) (list? 5))", "(#t #t #f #f)\n"},
    {"(list (pair? (cons 1 (list 2))) (pair? (cons 1 2)) (pair? (list)) (pair? (cons 1 (cons 2 3))))",
     "(#f #t #f #t)\n"},
    {"(boolean? 1 2)", "Usage: (boolean? obj)\n" TRACE("boolean?")},
    // lists
    {"(car (list 1 2))", "1\n"},
    {"(cdr (list 1 2))", "(2)\n"},
    {"(cdr (list 1))", "()\n"},
    {"(car (list))", "Usage: (car pair)\n" TRACE("car")},
    {"(cdr 5)", "Usage: (cdr pair)\n" TRACE("cdr")},
    {"(cons 1 (list 2 3))", "(1 2 3)\n"},
    {"(cons 1)", "Usage: (cons obj1 obj2)\n" TRACE("cons")},
    {"(null? (list))", "#t\n"},
    {"(null? (list 1))", "#f\n"},
    {"(list)", "()\n"},
    {"(length (list 1 2 3))", "3\n"},
    {"(length (cons 1 2))", "Usage: (length list)\n" TRACE("length")},
    {"(set-car! (list 1 2) 9)", "(9 2)\n"},
    {"(set-cdr! (list 1 2) 9)", "(1 . 9)\n"},
    {"(set-car! (list) 9)", "Usage: (set-car! pair obj)\n" TRACE("set-car!")},
    {"(set-cdr! 5 9)", "Usage: (set-cdr! pair obj)\n" TRACE("set-cdr!")},
    {"(null?)", "Usage: (null? list)\n" TRACE("null?")},
    {"(list? 1 2)", "Usage: (list? obj)\n" TRACE("list?")},
    // eval and apply
    {"(eval (list '+ 1 2))", "3\n"},
    {"(eval (quote (quote x)))", "x\n"},
    {"(apply + (list 1 2))", "3\n"},
    {"(apply (lambda (x y) (- x y)) (list 5 2))", "3\n"},
    {"(apply quote (list (list 1 2)))", "(1 2)\n"},
    {"(apply if (list #f 1 2))", "2\n"},
    {"(apply 5 (list 1))", "Usage: (apply proc list)\n" TRACE("apply")},
    {"(apply car 5)", "Usage: (apply proc list)\n" TRACE("apply")},
    {"(eval)", "Usage: (eval obj)\n" TRACE("eval")},
    {"(eqv? 1)", "Usage: (eqv? obj1 obj2)\n" TRACE("eqv?")},
    {"(eval (cons 'car 5))", "(#proc . 5)\n"},
    // eqv?
    {"(list (eqv? \"ab\" \"ab\") (eqv? \"ab\" 'ab) (eqv? 'ab 'ab) (eqv? (list) (list)) (eqv? 2 2.0))",
     "(#t #f #t #t #f)\n"},
    {"(list (eqv? (list 1) (list 1)) (eqv? car car) (eqv? 1.5 1.5) (eqv? #t #t) (eqv? paint paint))",
     "(#f #t #t #t #t)\n"},
    // arithmetic
    {"(list (+ 1 2) (+ 1 2.5) (* 3 4) (- 3 5) (* 1.5 2))", "(3 3.500000 12 -2 3.000000)\n"},
    {"(+ 2147483647 1)", "-2147483648\n"},
    {"(* 65536 65536)", "0\n"},
    {"(list (/ 6 3) (/ 7 2) (/ 6.0 3) (/ -2147483648 -1))", "(2 3.500000 2.000000 -2147483648)\n"},
    {"(/ 7 0)", "Division by zero\n" TRACE("/")},
    {"(/ 7 0.0)", "Division by zero\n" TRACE("/")},
    {"(+ 1 \"2\")", "Usage: (+ num1 num2)\n" TRACE("+")},
    {"(list (truncate 2.7) (truncate -2.7) (truncate 5))", "(2 -2 5)\n"},
    {"(list (truncate (* 65536.0 65536)) (truncate (* -65536.0 65536)))", "(2147483647 -2147483648)\n"},
    {"(list (zero? 0) (zero? 0.0) (zero? 1) (positive? 2) (positive? 0) (negative? -0.5))",
     "(#t #t #f #t #f #t)\n"},
    {"(zero? 'a)", "Usage: (zero? num)\n" TRACE("zero?")},
    {"(truncate)", "Usage: (truncate num)\n" TRACE("truncate")},
    {"(number->string \"1\")", "Usage: (number->string num)\n" TRACE("number->string")},
    // strings
    {"(string-append \"ab\" \"cd\")", "\"abcd\"\n"},
    {"(string-append \"ab\")", "Usage: (string-append str1 str2)\n" TRACE("string-append")},
    {"(symbol->string 'abc)", "\"abc\"\n"},
    {"(symbol->string \"abc\")", "Usage: (symbol->string symbol)\n" TRACE("symbol->string")},
    {"(eqv? (string->symbol \"abc\") 'abc)", "#t\n"},
    {"(string->symbol 'abc)", "Usage: (string->symbol string)\n" TRACE("string->symbol")},
    {"(string-length 5)", "Usage: (string-length string)\n" TRACE("string-length")},
    {"(list (number->string 12) (number->string 1.5))", "(\"12\" \"1.500000\")\n"},
    {"(list (string->number \"abc\") (string->number \"12.5kg\") (string->number \"-12\") (string->number \"+.5\"))",
     "(0 12.500000 -12 0.500000)\n"},
    {"(string->number \"-\")", "String is not a number.\n" TRACE("string->number")},
    {"(list (string->number \"-2147483648\") (string->number \"4294967396\"))",
     "(-2147483648 4294967396.000000)\n"},
    {"(list (string-length \"\") (string-length \"abc\"))", "(0 3)\n"},
    {"(list (negative? (string-compare \"abc\" \"abd\")) (string-compare \"x\" \"x\") (positive? (string-compare \"b\" \"a\")))",
     "(#t 0 #t)\n"},
    {"(list (string-ref \"abc\" 0) (string-ref \"abc\" 2))", "(97 99)\n"},
    {"(string-ref \"abc\" 3)", "string-ref: integer argument out of range.\n" TRACE("string-ref")},
    {"(string-ref \"abc\" -1)", "string-ref: integer argument out of range.\n" TRACE("string-ref")},
    {"(string-ref \"abc\" 'a)", "Usage: (string-ref str int)\n" TRACE("string-ref")},
    {"(string-set! \"abc\" 3 65)", "string-set!: integer argument out of range.\n" TRACE("string-set!")},
    {"(string-set! \"abc\" 0)", "Usage: (string-set! str int int)\n" TRACE("string-set!")},
    // Only the low 8 bits are stored; string-ref reads bytes as signed.
    {"(let ((s (string-append \"ab\" \"c\"))) (begin (string-set! s 0 321) (string-set! s 1 200) "
     "(list (string-ref s 0) (string-ref s 1) (string-length s))))",
     "(65 -56 3)\n"},
    {"(list (substring \"abcdef\" 1 3) (substring \"abc\" 0 0) (substring \"abc\" 0 3))",
     "(\"bc\" \"\" \"abc\")\n"},
    {"(substring \"abc\" 2 1)", "substring: integer argument out of range.\n" TRACE("substring")},
    {"(substring \"abc\" 0 4)", "substring: integer argument out of range.\n" TRACE("substring")},
    {"(substring \"abc\" 1)", "Usage: (substring str int int)\n" TRACE("substring")},
    // services
    {"(collect-garbage)", "#t\n"},
    {"(collect-garbage 1)", "Usage: (collect-garbage)\n" TRACE("collect-garbage")},
    {"(error \"a\\\\b\\\"c\")", "a\\b\"c\n" TRACE("error")},
    {"(error 5)", "Usage: (error str)\n" TRACE("error")},
    {"(print-object 5)", "5#t\n"},
    {"(print-object)", "Usage: (print-object obj)\n" TRACE("print-object")},
    {"(display-object 1 2)", "Usage: (display-object obj)\n" TRACE("display-object")},
    {"(showframe 1)", "Usage: (showframe)\n" TRACE("showframe")},
    // special forms
    {"(quote (a b))", "(a b)\n"},
    {"(quote)", "Usage: (quote obj)\n" TRACE("quote")},
    {"(lambda (x 5) x)", "lambda: all arguments must be symbols\n" TRACE("lambda")},
    {"(lambda x x)", "Usage: (lambda list obj)\n" TRACE("lambda")},
    // A rest parameter that is not a symbol is only refused by the binding.
    {"(eval (list 'lambda (cons 'a 5) 'a))", "(lambda (a . 5) a)\n"},
    {"((eval (list 'lambda (cons 'a 5) 'a)) 1 2)", "LispAddBinding: invalid argument!\n1\n"},
    {"(lambda (x) x x)", "Usage: (lambda list obj)\n" TRACE("lambda")},
    {"(let ((x 1) (y 2)) (+ x y))", "3\n"},
    {"(let () 5)", "5\n"},
    {"(let 5 1)", "Usage: (let list obj)\n" TRACE("let")},
    {"(let (5) 1)", "let: binding must be a list\n" TRACE("let")},
    {"(let ((5 1)) 1)", "let: can only bind to a symbol\n" TRACE("let")},
    {"(let (()) 1)", "let: can only bind to a symbol\n" TRACE("let")},
    {"(let ((x)) 1)", "let: binding has no initial value\n" TRACE("let")},
    {"(let* ((x 1) (y (+ x 1))) (list x y))", "(1 2)\n"},
    {"(let* 5 1)", "Usage: (let* list obj)\n" TRACE("let*")},
    {"(letrec (5) 1)", "letrec: binding must be a list\n" TRACE("letrec")},
    {"(let* ((5 1)) 1)", "let*: can only bind to a symbol\n" TRACE("let*")},
    {"(letrec ((ev (lambda (n) (if (zero? n) #t (od (- n 1))))) (od (lambda (n) (if (zero? n) #f (ev (- n 1)))))) (ev 10))",
     "#t\n"},
    {"(cond ((eqv? 1 2) 3))", "#f\n"},
    {"(cond ((eqv? 1 2) 3) ((eqv? 1 1) 4) (#t 5))", "4\n"},
    {"(cond)", "Usage: (cond (bool val) ...)\n" TRACE("cond")},
    {"(cond 5)", "cond: argument is not a list\n" TRACE("cond")},
    {"(cond ())", "cond: argument is not a list\n" TRACE("cond")},
    {"(cond (#t))", "cond: argument is not a list\n" TRACE("cond")},
    {"(cond (#t 1 2))", "cond: argument is not a list with two elements\n" TRACE("cond")},
    {"(cond (1 2))", "cond: first arg in list must be of type boolean\n" TRACE("cond")},
    {"(apply cond (cons (list #f 1) 5))", "cond: argument is not a list!\n"
                                          "Stack trace:\n\tcalled from: apply\n\tcalled from: begin\n"
                                          "\tcalled from: -top-level-\n"},
    {"(begin 1 2 3)", "3\n"},
    {"(begin)", "Usage: (begin obj1 ...)\n" TRACE("begin")},
    {"(apply begin (cons 1 2))", "(1 . 2)\n"},
    {"(if #t 1 2)", "1\n"},
    {"(if #f 1 2)", "2\n"},
    {"(if #t 1)", "Usage: (if bool obj1 obj2)\n" TRACE("if")},
    {"(if 1 2 3)", "Usage: (if bool obj1 obj2)\n" TRACE("if")},
    {"(if)", "if: argument error\n" TRACE("if")},
    {"(define 5 1)", "Usage: (define symbol obj)\n" TRACE("define")},
    {"(define x)", "define: argument error\n" TRACE("define")},
    {"(set! x)", "define: argument error\n" TRACE("set!")},
    {"(set! nowhere 1)", "set!: unknown symbol [nowhere]\n" TRACE("set!")},
    // rows of the editor, file and process builtins are in the table
    {"(procedure? load-scm)", "#t\n"},
};

class LispBuiltinTest : public LispTest {
protected:
    void runTable()
    {
        // A failed EXPECT lets the loop go on, so one run reports all the wrong rows, each with
        // its expression.
        for (const Case &c : builtinCases)
            EXPECT_EQ(eval(c.expr), c.output) << c.expr;
    }
};

}  // namespace

TEST_F(LispBuiltinTest, Table)
{
    runTable();
}

TEST_F(LispBuiltinTest, TableWithCollectionBeforeEveryCall)
{
    // Has to be set here, after SetUp; TearDown clears it again for the next test. The expected
    // output stays the same, so a value that a builtin still needs but that the collector cannot
    // reach shows up as a changed row.
    lispStressCollect = true;
    runTable();
}

TEST_F(LispBuiltinTest, BindingForms)
{
    // define inside a procedure binds in the procedure's frame.
    run("define g 1");
    // The inner define hides the global g only while f runs: the call gives 2, and g read
    // afterwards is still 1.
    run("define f (lambda () (begin (define g 2) g))");
    EXPECT_EQ(eval("(f)"), "2\n");
    EXPECT_EQ(eval("g"), "1\n");
    // define copies, set! does not.
    run("define s \"ab\"");
    run("define t s");
    // 120 is the code of x. Only t changes, since define gave it a string of its own.
    run("string-set! t 0 120");
    EXPECT_EQ(eval("(list s t)"), "(\"ab\" \"xb\")\n");
    run("set! t s");
    // After set! both names share one string, so storing 121, the code of y, through t is visible
    // through s.
    run("string-set! t 0 121");
    EXPECT_EQ(eval("s"), "\"yb\"\n");
    // set! changes the nearest binding.
    run("define h (lambda (g) (begin (set! g 5) g))");
    // The parameter g, bound to 0 by the call, is nearer than the global one, so set! turns it
    // into 5 and the global g stays 1.
    EXPECT_EQ(eval("(list (h 0) g)"), "(5 1)\n");
    // let* with no bindings runs in the calling frame, let in a new one.
    run("let* () (define q 1)");
    // No frame was made for the empty let*, so its define landed in the global frame and q
    // outlives the form.
    EXPECT_EQ(eval("q"), "1\n");
    run("let () (define r 1)");
    // r went away with the frame of the let. An unbound name counts as a procedure, as paint does
    // in the table, so #t here means that r has no binding.
    EXPECT_EQ(eval("(procedure? r)"), "#t\n");
    // let evaluates its values in the calling frame, letrec in the new one.
    run("define x 10");
    // The value of y is looked up before the new x can be seen, so it is the global 10 and not 1.
    EXPECT_EQ(eval("(let ((x 1) (y x)) y)"), "10\n");
    // Here x is already bound to 1 when the value of y is evaluated.
    EXPECT_EQ(eval("(let* ((x 1) (y x)) y)"), "1\n");
    // A refused define still counts as a change for the collector.
    lispPureEval = true;
    // This goes through run because eval itself sets lispPureEval to false, which would make the
    // check below pass whatever define did.
    run("define 5 5");
    EXPECT_FALSE(lispPureEval);
}

TEST_F(LispBuiltinTest, HalfDoneFormsKeepTheirEffects)
{
    // begin evaluates in order and stops at the failing (car 5): kept is bound by then, and the
    // define of lost is not reached. The output is only checked for not being empty, which shows
    // that the error was reported.
    EXPECT_NE(run("begin (define kept 1) (car 5) (define lost 2)"), "");
    EXPECT_EQ(eval("kept"), "1\n");
    // As with r in BindingForms, #t tells that lost is unbound; had its define run, it would be 2
    // and the answer #f.
    EXPECT_EQ(eval("(procedure? lost)"), "#t\n");
}

TEST_F(LispBuiltinTest, CircularListsNeverHang)
{
    run("define c (list 1 2)");
    // The last pair now points back to the first, so c reads 1 2 1 2 without end. set-cdr! returns
    // the changed pair, which is circular too, so this goes through run, which does not turn the
    // echo on.
    run("set-cdr! (cdr c) c");
    // pair? means a chain with an improper end, as the table shows, so a chain without an end is
    // neither a list nor a pair.
    EXPECT_EQ(eval("(list (list? c) (pair? c))"), "(#f #f)\n");
    EXPECT_EQ(eval("(length c)"), "Usage: (length list)\n" TRACE("length"));
    // The call built here has c itself as its argument chain. The failure is reported under the
    // name of the called procedure, list, before that procedure gets to work on the arguments.
    EXPECT_EQ(eval("(eval (cons 'list c))"),
              "list: circular argument list.\nStack trace:\n\tcalled from: list\n\tcalled from: eval\n"
              "\tcalled from: begin\n\tcalled from: -top-level-\n");
    // apply hands c over unevaluated and begin refuses it with its usage message. The trace starts
    // at apply, since begin called this way has no line of its own.
    EXPECT_EQ(eval("(apply begin c)"), "Usage: (begin obj1 ...)\n"
                                       "Stack trace:\n\tcalled from: apply\n\tcalled from: begin\n"
                                       "\tcalled from: -top-level-\n");
    // Only the first 19 characters, up to the blank after "or", are compared; the rest of the
    // message is left open.
    EXPECT_EQ(run("apply paint c").substr(0, 19), "paint: too many or ");
    // An ordinary call still binds its arguments by position after the failures above.
    EXPECT_EQ(eval("((lambda (a b) b) 1 2)"), "2\n");
    run("define f (lambda (a b) (+ a b))");
    // f takes as many values as it has parameters, the first two of the endless chain, so the sum
    // is 1 + 2 = 3 and the rest of c is not an error.
    EXPECT_EQ(eval("(apply f c)"), "3\n");
}

TEST_F(LispBuiltinTest, NumberToStringOfAHugeFloat)
{
    // 300 nines and a half lie next to 10^300, where a double cannot tell the two apart. The text
    // is therefore 300 or 301 digits long, depending on the rounding, plus 7 characters for the
    // point and six decimals.
    std::string digits(300, '9');
    // Subtracting 300 within the expression leaves 7 or 8 to print, so a failure message does not
    // carry the whole number.
    std::string out = eval("(- (string-length (number->string (string->number \"" + digits +
                           ".5\"))) 300)");
    EXPECT_TRUE(out == "7\n" || out == "8\n") << out;
}
