// FIRST, MINIMAL FORM of plowing: there are no rule tables to build yet.
#include "plow/plow.h"

void PlowInit()
{
}
