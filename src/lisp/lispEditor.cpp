// The editor, file and process builtins: the layout queries, the zamix
// form, load-scm and save-scm, spawn and wait.
//
// PLACEHOLDER: these rows of the builtin table are not written yet.  Until
// they are, each refuses its call like any failing builtin (message, stack
// trace, failure), so the table and everything around it work.
#include "lisp/lispInt.h"
#include "textio/textio.h"

static LispObject *lispNotYet(const char *name)
{
    return lispFail("%s: not available in this version.\n", name);
}

#define LISP_NOT_YET(fn) \
    LispObject *fn(const char *name, LispPair *, LispPair *) { return lispNotYet(name); }

LISP_NOT_YET(lispFnLoadScm)
LISP_NOT_YET(lispFnSaveScm)
LISP_NOT_YET(lispFnSpawn)
LISP_NOT_YET(lispFnWait)
LISP_NOT_YET(lispFnGetPoint)
LISP_NOT_YET(lispFnGetBox)
LISP_NOT_YET(lispFnGetPaint)
LISP_NOT_YET(lispFnGetSelPaint)
LISP_NOT_YET(lispFnGetLabel)
LISP_NOT_YET(lispFnGetSelLabel)
LISP_NOT_YET(lispFnGetCellNames)
LISP_NOT_YET(lispFnZamix)
