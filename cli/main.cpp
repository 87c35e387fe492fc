/*
 * Hands the process arguments to RunFindCommand with the standard descriptors and returns its
 * status.
 */
#include "FindCommand.h"

int main(int argc, char* argv[]) {
    return RunFindCommand(argc, argv);
}
