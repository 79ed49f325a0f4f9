// The records and the collector.  Under AddressSanitizer every record on a
// free list is poisoned, so a record reclaimed while still reachable is
// reported at its next use.
#include "lispTest.h"

#include <cstring>

namespace {

struct Counts {
    int newObjects, oldObjects, freeObjects, newPairs, oldPairs, freePairs;
    int inUseObjects() const { return newObjects + oldObjects; }
    int inUsePairs() const { return newPairs + oldPairs; }
};

Counts counts()
{
    Counts c;
    lispCountRecords(&c.newObjects, &c.oldObjects, &c.freeObjects, &c.newPairs, &c.oldPairs,
                     &c.freePairs);
    return c;
}

}  // namespace

class LispGCTest : public LispTest {};

TEST_F(LispGCTest, CommandsThatDefineNothingKeepTheRecordsInUse)
{
    run("paint m1");
    Counts before = counts();
    for (int i = 0; i < 200; i++) {
        run("paint m1 (+ 1 2) \"text\"");
        run("list (list 1 2) (cons 3 4)");
        run("car 5");   // failures too
    }
    Counts after = counts();
    EXPECT_EQ(after.inUseObjects(), before.inUseObjects());
    EXPECT_EQ(after.inUsePairs(), before.inUsePairs());
    EXPECT_EQ(after.newObjects, 0);
    EXPECT_EQ(after.newPairs, 0);
}

TEST_F(LispGCTest, CollectionFrequency)
{
    // With a frequency of 0 every defining command collects fully, so the
    // records in use stop growing.
    run("define scm-gc-frequency 0");
    run("collect-garbage");
    for (int i = 0; i < 5; i++)
        run("define x (list 1 2 3)");
    Counts settled = counts();
    for (int i = 0; i < 20; i++)
        run("define x (list 1 2 3)");
    EXPECT_EQ(counts().inUsePairs(), settled.inUsePairs());

    // A negative or non-integer frequency is ignored: 50 commands pass
    // between full collections, and the old generation grows meanwhile.
    for (const char *bad : {"-1", "\"often\"", "1.5"}) {
        run(std::string("define scm-gc-frequency ") + bad);
        run("collect-garbage");
        Counts start = counts();
        for (int i = 0; i < 20; i++)
            run("define x (list 1 2 3)");
        EXPECT_GT(counts().inUsePairs(), start.inUsePairs() + 20 * 3) << bad;
    }
}

TEST_F(LispGCTest, CircularStructureSurvivesAndPrints)
{
    run("define scm-gc-frequency 0");
    run("define c (list 1 (list 2 \"two\") 3)");
    run("set-cdr! (cdr (cdr c)) c");
    run("set-car! (car (cdr c)) c");
    for (int i = 0; i < 5; i++) {
        run("collect-garbage");
        run("define junk (list 4 5 6)");
    }
    EXPECT_EQ(eval("c"), "#1:(1 (#1 \"two\") 3 #1)\n");
}

TEST_F(LispGCTest, CollectionInsideProcedures)
{
    run("define f (lambda (a b) (begin (collect-garbage) (list a b (string-append \"x\" \"y\"))))");
    EXPECT_EQ(eval("(list (f (list 1 2) \"s\") (cons 7 8) (f 3 (f 4 5)))"),
              "(((1 2) \"s\" \"xy\") (7 . 8) (3 (4 5 \"xy\") \"xy\"))\n");
    // Partly evaluated argument lists of the calls still active survive.
    EXPECT_EQ(eval("(list (cons 1 2) \"kept\" (begin (collect-garbage) 3) (list 4))"),
              "((1 . 2) \"kept\" 3 (4))\n");
    // So do frames of let forms and a procedure that exists only as the
    // head of its call.
    EXPECT_EQ(eval("(let* ((a (list 1)) (b (begin (collect-garbage) (cons a a)))) (list a b))"),
              "(#1:(1) (#1 #1))\n");
    EXPECT_EQ(eval("((lambda (x) (begin (collect-garbage) (list x x))) \"s\")"), "(#1:\"s\" #1)\n");
    EXPECT_EQ(eval("(eval (cons 'list (cons (list 'quote (list 1 2)) (list (list 'collect-garbage)))))"),
              "((1 2) #t)\n");
}

TEST_F(LispGCTest, CollectionOnEveryCall)
{
    lispStressCollect = true;
    run("define scm-gc-frequency 0");
    run("define build (lambda (n acc) (if (zero? n) acc (build (- n 1) (cons (number->string n) acc))))");
    EXPECT_EQ(eval("(length (build 200 (list)))"), "200\n");
    EXPECT_EQ(eval("(car (cdr (build 3 (list))))"), "\"2\"\n");
    run("define c (build 3 (list))");
    run("set-cdr! (cdr (cdr c)) c");
    EXPECT_EQ(eval("c"), "#1:(\"1\" \"2\" \"3\" #1)\n");
    run("define scm-trace-zamix #f");
    run("paint (car c) (string-append (car c) \"x\")");
    EXPECT_EQ(commands().back(), "paint 1 1x");
}

TEST_F(LispGCTest, RootStackOrderMistakes)
{
    // A pop that does not match the front leaves the stack as it was.
    LispPair *a = lispNewPair();
    LispPair *b = lispNewPair();
    lispPushRoot(a);
    lispPushRoot(b);
    testing::internal::CaptureStderr();
    lispPopRoot(a);
    EXPECT_EQ(testing::internal::GetCapturedStderr(),
              "Fatal internal error. Proceed at your own risk!\n");
    lispPopRoot(b);
    lispPopRoot(a);
    EXPECT_EQ(lispRootStack->lo_u.lo_pair, lispRootBase);

    // Records still on the root stack survive a command that stored
    // nothing, and every later collection.
    LispPair *kept = lispNewPair();
    kept->lp_car = lispNewString("still here");
    kept->lp_cdr = lispNewList(nullptr);
    lispPushRoot(kept);
    run("paint m1");
    run("define x 1");
    run("collect-garbage");
    EXPECT_STREQ(kept->lp_car->lo_u.lo_string, "still here");
    lispPopRoot(kept);
    run("collect-garbage");
}

TEST_F(LispGCTest, LongAndDeepStructures)
{
    // Marking and printing need no stack, whatever the length or depth.
    LispObject *longList = lispNewList(nullptr);
    for (int i = 0; i < 100000; i++) {
        LispPair *p = lispNewPair();
        p->lp_car = lispNewInteger(i);
        p->lp_cdr = lispNewList(longList->lo_u.lo_pair);
        longList->lo_u.lo_pair = p;
    }
    LispObject *deep = lispNewList(nullptr);
    for (int i = 0; i < 100000; i++) {
        LispPair *p = lispNewPair();
        p->lp_car = deep;
        p->lp_cdr = lispNewList(nullptr);
        deep = lispNewList(p);
    }
    LispAddBinding(lispNewSymbol(LispIntern("long")), longList, lispGlobalFrame);
    LispAddBinding(lispNewSymbol(LispIntern("deep")), deep, lispGlobalFrame);
    lispPureEval = false;
    LispCollectGarbage(lispRootStack);
    run("collect-garbage");
    EXPECT_EQ(eval("(length long)"), "100000\n");
    std::string printed = eval("deep");
    EXPECT_EQ(printed.size(), 200003u);
    EXPECT_EQ(printed.substr(0, 3), "(((");
}

TEST_F(LispGCTest, CopiesOwnTheirText)
{
    LispObject *s = lispNewString("abc");
    LispObject *copy = LispCopyObject(s);
    EXPECT_NE(copy->lo_u.lo_string, s->lo_u.lo_string);
    EXPECT_STREQ(copy->lo_u.lo_string, "abc");
    LispObject *f = lispNewFloat(1.0 / 3.0);
    EXPECT_EQ(LispCopyObject(f)->lo_u.lo_float, 1.0 / 3.0);
    LispObject *odd = lispNewInteger(1);
    odd->lo_kind = 42;
    testing::internal::CaptureStderr();
    LispCopyObject(odd);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "Fatal error in copy-object!\n");
    lispPureEval = true;
    LispCollectGarbage(lispRootStack);
}
