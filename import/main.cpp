#include "ImportCommand.h"
#include "ImportSystem.h"

#include <new>

int main(int argc, char* argv[]) {
    try {
        return RunImportCommand(argc, argv, ImportSystem::LocalToday());
    } catch (const std::bad_alloc&) {
        return ReportOutOfMemory(); // the streams' own making found no memory
    }
}
