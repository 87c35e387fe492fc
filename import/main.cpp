#include "ImportCommand.h"
#include "ImportSystem.h"

int main(int argc, char* argv[]) {
    return RunImportCommand(argc, argv, ImportSystem::LocalToday());
}
