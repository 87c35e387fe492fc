# expat, the streaming XML parser, as Morvane::Expat: Debian's package on Linux, built from
# Debian's sources for a Windows cross build.
if(TARGET Morvane::Expat)
    return()
endif()
if(CMAKE_CROSSCOMPILING AND WIN32)
    include(${CMAKE_CURRENT_LIST_DIR}/ExpatFromSource.cmake)
else()
    find_package(EXPAT REQUIRED)
    # Seen from every folder, as the tests link the program's library from theirs.
    set_target_properties(EXPAT::EXPAT PROPERTIES IMPORTED_GLOBAL TRUE)
    add_library(Morvane::Expat ALIAS EXPAT::EXPAT)
endif()
