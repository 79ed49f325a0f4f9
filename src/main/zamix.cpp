// The editor program.
#include "main/main.h"

int main(int argc, char **argv)
{
    return MainRun(argc, argv);
}
