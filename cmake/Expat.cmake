# expat, the streaming XML parser, as Morvane::Expat: Debian's package on Linux, built from
# Debian's sources for a Windows cross build.
if(TARGET Morvane::Expat)
    return()
endif()
if(CMAKE_CROSSCOMPILING AND WIN32)
    include(${CMAKE_CURRENT_LIST_DIR}/ExpatFromSource.cmake)
else()
    find_package(EXPAT REQUIRED)
    add_library(Morvane::Expat ALIAS EXPAT::EXPAT)
endif()
