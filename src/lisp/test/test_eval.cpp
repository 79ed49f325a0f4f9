// Evaluation of typed commands: the path to editor commands, procedures,
// stack traces and the limits of evaluation.
#include "lispTest.h"

#include <cstring>

#include "signals/signals.h"

// Typed lines go in through run or eval, and the tests compare both the text printed and the
// editor commands that arrived. Dispatched commands collect in lispTestDispatched, which
// commands() turns into plain strings, so a test that indexes this record after earlier commands
// clears it first. Definitions last from one run call to the next within a test, so the order of
// the lines matters. Tests that need something to happen during an editor command install
// lispTestDispatchHook, which is called with the command's words.
static const char *const topTrace = "Stack trace:\n\tcalled from: -top-level-\n";

TEST_F(LispTest, UnboundWordsReachTheDispatcherAsTyped)
{
    // While m1 is unbound it passes as its own text. Once bound to a string, the same line sends
    // the string's contents without quotes.
    EXPECT_EQ(run("paint m1"), "");
    run("define m1 \"poly\"");
    run("paint m1");
    EXPECT_EQ(commands(), (std::vector<std::string>{"paint m1", "paint poly"}));
    EXPECT_FALSE(lispTestDispatched[0].trace);
    EXPECT_FALSE(lispTestDispatched[0].fileMode);
}

TEST_F(LispTest, BuiltinsAreNeverDispatchedNorShadowed)
{
    // The list is built but not shown, because run prints a value only when scm-echo-result is
    // true.
    EXPECT_EQ(run("list a b"), "");
    EXPECT_TRUE(commands().empty());
    run("define car 5");
    // The built-in is found ahead of the user's binding, so car is still a procedure here and not
    // 5.
    EXPECT_EQ(eval("car"), "#proc\n");
    EXPECT_EQ(eval("(car (list 1 2))"), "1\n");
}

// Words of typed commands and the words the editor command receives.
TEST_F(LispTest, TypedWordsBecomeCommandWords)
{
    // Numbers are rewritten in a standard form: 010 is read as decimal 10, not octal, +5 loses its
    // sign, and 1.5 gains six decimals.
    struct {
        const char *typed;
        const char *received;
    } cases[] = {
        {"move 1.5 010", "move 1.500000 10"},
        {"box -5 +5 -x - #t", "box -5 5 -x - #t"},
        // Words that would not read as one token keep their exact text.
        {"getcell a/b[2][3]", "getcell a/b[2][3]"},
        {"sideways 90v 180h 270", "sideways 90v 180h 270"},
        {"scalegrid 2:1", "scalegrid 2:1"},
        {"box width 12um 2um", "box width 12um 2um"},
        {"x 1.2.3 +. --5 1e5", "x 1.2.3 +. --5 1e5"},
        {"x a\\ ; @b", "x a\\ ; @b"},
        {"x a\\b", "x ab"},
        {"paint car", "paint car"},
    };
    for (const auto &c : cases) {
        lispTestDispatched.clear();
        EXPECT_EQ(run(c.typed), "") << c.typed;
        EXPECT_EQ(commands(), std::vector<std::string>{c.received}) << c.typed;
    }
}

TEST_F(LispTest, BoundWordsStillSubstitute)
{
    run("define w 5");
    run("define layer \"poly\"");
    run("paint layer w 2um");
    EXPECT_EQ(commands(), std::vector<std::string>{"paint poly 5 2um"});
}

TEST_F(LispTest, ExpressionLinesAreReadExactly)
{
    // A parenthesis, quote or string makes the whole line an expression, so a word is no longer
    // kept whole: 12um splits into 12 and um. After a single digit the same suffix is refused, as
    // with 2um.
    EXPECT_EQ(run("paint 12um (+ 1 2)"), "");
    EXPECT_EQ(run("paint 2um \"x\""), "Unparsable input character: 2\n");
    EXPECT_EQ(run("paint 'x 2:1"), "Unparsable input character: 2\n");
    EXPECT_EQ(run("paint 'x 12um"), "");
    // Four lines were run but two commands arrived: a line that fails to parse dispatches nothing.
    EXPECT_EQ(commands(), (std::vector<std::string>{"paint 12 um 3", "paint x 12 um"}));
}

TEST_F(LispTest, ControlAndHighBytesStayInTheirWord)
{
    // Octal escapes end after three digits, so the b after \001 stays a separate character. The
    // bytes \303\251 are one accented letter in UTF-8.
    run("label a\001b \303\251t\303\251");
    EXPECT_EQ(commands(), std::vector<std::string>{"label a\001b \303\251t\303\251"});
}

TEST_F(LispTest, StringArgumentsLoseTheirBackslashesOnlyInTheWord)
{
    // The stored text keeps its escapes, a\"b\\c, which is 7 characters; the command word is the 5
    // characters a"b\c. Using s twice and then measuring it shows that the conversion leaves the
    // stored string unchanged.
    run("define s \"a\\\"b\\\\c\"");
    run("label s s");
    EXPECT_EQ(commands(), std::vector<std::string>{"label a\"b\\c a\"b\\c"});
    EXPECT_EQ(eval("(string-length s)"), "7\n");
}

TEST_F(LispTest, EditorCommandFailures)
{
    // Traces list the innermost call first. The last case needs eval and cons to build (paint a .
    // b), whose argument list does not end in an empty list.
    struct {
        const char *typed;
        const char *output;
    } cases[] = {
        {"nosuch x", "Unknown command.  (nosuch)\nStack trace:\n\tcalled from: nosuch\n"
                     "\tcalled from: -top-level-\n"},
        {"paint (list 1)", "paint: Type #list in zamix command argument.\nStack trace:\n"
                           "\tcalled from: paint\n\tcalled from: -top-level-\n"},
        {"paint (lambda (x) x)", "paint: Type #proc in zamix command argument.\nStack trace:\n"
                                 "\tcalled from: paint\n\tcalled from: -top-level-\n"},
        {"begin (eval (cons 'paint (cons 'a 'b)))",
         "paint: invalid argument!\nStack trace:\n\tcalled from: paint\n\tcalled from: eval\n"
         "\tcalled from: begin\n\tcalled from: -top-level-\n"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(run(c.typed), c.output) << c.typed;
}

TEST_F(LispTest, EditorCommandsThatDoNotFitAreRefused)
{
    // 49 arguments and the name fit the command record; 50 do not.
    std::string args;
    for (int i = 0; i < 49; i++)
        args += " 1";
    EXPECT_EQ(run("apply paint (list" + args + ")"), "");
    EXPECT_EQ(lispTestDispatched.back().words.size(), 50u);
    // One more argument makes 50, or 51 words with the name.
    std::string out = run("apply paint (list 1" + args + ")");
    EXPECT_EQ(out.find("paint: too many or too long arguments for a zamix command.\n"), 0u) << out;
    std::string longText(1200, 'x');
    out = run("paint \"" + longText + "\"");
    EXPECT_EQ(out.find("paint: too many or too long arguments"), 0u) << out;
    // Only the 50-word command was recorded; both refused ones stopped before the dispatcher.
    EXPECT_EQ(lispTestDispatched.size(), 1u);
}

TEST_F(LispTest, TraceVariableAndCommandFileFlag)
{
    run("define scm-trace-zamix #t");
    run("paint m1", true);
    ASSERT_EQ(lispTestDispatched.size(), 1u);
    EXPECT_TRUE(lispTestDispatched[0].trace);
    EXPECT_TRUE(lispTestDispatched[0].fileMode);
    run("define scm-trace-zamix 5");
    // A value of the wrong type stops the command instead of counting as false.
    EXPECT_EQ(run("paint m1"), "zamix-dispatch: scm-trace-zamix is not a boolean\n"
                               "Stack trace:\n\tcalled from: paint\n\tcalled from: -top-level-\n");
    // Looked up from the calling frame outward.
    run("define scm-trace-zamix #f");
    run("define f (lambda (scm-trace-zamix) (paint x))");
    lispTestDispatched.clear();
    // The parameter binds the trace variable to #t in f's own frame, which hides the global #f
    // while paint runs.
    run("f #t");
    ASSERT_EQ(lispTestDispatched.size(), 1u);
    EXPECT_TRUE(lispTestDispatched[0].trace);
}

TEST_F(LispTest, HeadThatIsNotAProcedure)
{
    // A typed line is taken as a call, so a lone 5 becomes the head of a list. No procedure was
    // entered, so the trace holds only the top level.
    EXPECT_EQ(run("5"), std::string("eval: First argument of list is not a procedure.\n\t5\n") + topTrace);
    EXPECT_EQ(run("begin (\"a b\" 1)"),
              "eval: First argument of list is not a procedure.\n\t\"a b\"\nStack trace:\n"
              "\tcalled from: begin\n\tcalled from: -top-level-\n");
    EXPECT_EQ(eval("()"), "()\n");
    // No words at all evaluate the empty list.
    EXPECT_EQ(run(""), "");
    run("define scm-echo-result #t");
    EXPECT_EQ(run(""), "()\n");
}

TEST_F(LispTest, Procedures)
{
    run("define add (lambda (x y) (+ x (+ y k)))");
    run("define k 100");    // later top-level defines are seen
    // k had no value when add was defined; it is looked up at the call, giving 1 + 2 + 100.
    EXPECT_EQ(eval("(add 1 2)"), "103\n");
    // Surplus arguments are ignored, while too few are an error.
    EXPECT_EQ(eval("(add 1 2 3)"), "103\n");
    EXPECT_EQ(run("add 1"), "apply: mismatch in # of arguments. Expected 2, got 1\n"
                            "Stack trace:\n\tcalled from: add\n\tcalled from: -top-level-\n");
    // A parameter list with a rest parameter can only be built with cons.
    run("define rest (eval (list 'lambda (cons 'a 'r) 'r))");
    // With the parameters (a . r), a takes 1 and r collects what is left, or the empty list when
    // nothing is.
    EXPECT_EQ(eval("(rest 1 2 3)"), "(2 3)\n");
    EXPECT_EQ(eval("(rest 1)"), "()\n");
    EXPECT_EQ(eval("((lambda (x) (* x x)) 7)"), "49\n");
    // Arguments are copies: changing a parameter does not change the caller's variable.
    run("define v 1");
    run("define bump (lambda (x) (set! x 2))");
    run("bump v");
    EXPECT_EQ(eval("v"), "1\n");
}

TEST_F(LispTest, AnonymousProcedureCallName)
{
    // A procedure called without a name appears in the trace as #proc-userdef.
    EXPECT_EQ(run("begin ((lambda (x) (car x)) 5)"),
              "Usage: (car pair)\nStack trace:\n\tcalled from: car\n\tcalled from: #proc-userdef\n"
              "\tcalled from: begin\n\tcalled from: -top-level-\n");
}

TEST_F(LispTest, StackDisplayDepth)
{
    run("define scm-stack-display-depth 1");
    EXPECT_EQ(run("begin (car 5)"), "Usage: (car pair)\nStack trace:\n\tcalled from: car\n");
    run("define scm-stack-display-depth 0");
    // Depth 0 drops the heading too, not just the names.
    EXPECT_EQ(run("begin (car 5)"), "Usage: (car pair)\n");
    run("define scm-stack-display-depth 2");
    EXPECT_EQ(run("car 5"), "Usage: (car pair)\nStack trace:\n\tcalled from: car\n"
                            "\tcalled from: -top-level-\n");
    // Anything but an integer means the default of five names.
    run("define scm-stack-display-depth \"2\"");
    // The full trace would have seven names: car, five times begin, and the top level. The five
    // innermost are shown.
    EXPECT_EQ(run("begin (begin (begin (begin (begin (car 5)))))"),
              "Usage: (car pair)\nStack trace:\n\tcalled from: car\n"
              "\tcalled from: begin\n\tcalled from: begin\n\tcalled from: begin\n"
              "\tcalled from: begin\n");
}

TEST_F(LispTest, EchoVariables)
{
    run("define scm-echo-parser-input #t");
    EXPECT_EQ(run("paint m1"), " [ (paint m1 ) ]\n");
    run("define scm-echo-parser-input #f");
    run("define scm-echo-parser-output #t");
    // The echoed output is the parsed form, so 'm1 appears as (quote m1).
    EXPECT_EQ(run("paint 'm1"), " >> (paint (quote m1))\n\n");
    run("define scm-echo-parser-output #f");
    run("define scm-echo-result #t");
    EXPECT_EQ(run("paint m1"), "#t\n");
    EXPECT_EQ(run("+ 1 2"), "3\n");
}

TEST_F(LispTest, TechnologyIsBound)
{
    EXPECT_EQ(eval("technology"), "\"scmos\"\n");
    run("tech load technology");
    EXPECT_EQ(commands(), std::vector<std::string>{"tech load scmos"});
}

TEST_F(LispTest, RunawayRecursionEndsWithAMessage)
{
    // There is no end condition, so only the nesting limit stops f.
    run("define f (lambda (n) (f n))");
    std::string out = run("f 1");
    EXPECT_EQ(out, "eval: evaluation nested too deeply.\nStack trace:\n\tcalled from: f\n"
                   "\tcalled from: f\n\tcalled from: f\n\tcalled from: f\n\tcalled from: f\n");
    // Recursion well within the limit works, also through let and cond.
    run("define count (lambda (n) (let ((m n)) (cond ((zero? m) 0) (#t (+ 1 (count (- m 1))))))))");
    // Each step nests a let, a cond and an addition inside the one before, so evaluation goes far
    // deeper than 600 calls alone.
    EXPECT_EQ(eval("(count 600)"), "600\n");
    // Deeply nested data does not need deep evaluation.
    run("define deep (lambda (n x) (if (zero? n) x (deep (- n 1) (list x))))");
    // The result is 500 lists, one inside another, and the outermost has a single element.
    EXPECT_EQ(eval("(length (deep 500 1))"), "1\n");
}

TEST_F(LispTest, InterruptStopsTheEvaluation)
{
    // The flag is raised while the first paint runs, so the evaluator must notice it before
    // dispatching the second.
    lispTestDispatchHook = [](int, char **) {
        SigInterruptPending = 1;
        return 1;
    };
    EXPECT_EQ(run("begin (paint a) (paint b)"), "[Evaluation Interrupted]\n");
    EXPECT_EQ(commands(), std::vector<std::string>{"paint a"});
    // The next command starts afresh.
    lispTestDispatchHook = nullptr;
    run("paint c");
    EXPECT_EQ(commands().back(), "paint c");
}

// An editor command that itself runs typed commands (a command file).
TEST_F(LispTest, NestedEvaluation)
{
    // Static, because a lambda used as a plain function pointer cannot capture locals. It outlives
    // the test body, hence the clear.
    static std::vector<int> depths;
    depths.clear();
    lispTestDispatchHook = [](int, char **argv) {
        depths.push_back(lispEvalDepth);
        // The nested paint enters this hook again; the name check keeps it from starting another
        // round.
        if (strcmp(argv[0], "source") == 0) {
            lispTestEvaluate("define fromfile 7", true);
            lispTestEvaluate("paint inner", true);
            // The nested command sees the depth and does not collect.
            lispTestEvaluate("collect-garbage", true);
        }
        return 1;
    };
    run("begin (source f) (paint outer (+ 1 fromfile))");
    // fromfile was defined by the nested command, yet the rest of the outer line sees it: 1 + 7 is
    // 8.
    EXPECT_EQ(commands(), (std::vector<std::string>{"source f", "paint inner", "paint outer 8"}));
    EXPECT_TRUE(lispTestDispatched[1].fileMode);
    EXPECT_FALSE(lispTestDispatched[2].fileMode);
    // The depth is 1 for source, 2 for the paint inside it, and back to 1 for the outer paint. The
    // file flag returns to its outer value in the same way.
    EXPECT_EQ(depths, (std::vector<int>{1, 2, 1}));
}
