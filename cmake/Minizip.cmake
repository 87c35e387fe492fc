# minizip, the zip reader of zlib's authors, as Morvane::Minizip with its headers included as
# <unzip.h>, <zip.h> and <ioapi.h>: Debian's package on Linux, built from Debian's sources for
# a Windows cross build.
if(TARGET Morvane::Minizip)
    return()
endif()
if(CMAKE_CROSSCOMPILING AND WIN32)
    include(${CMAKE_CURRENT_LIST_DIR}/MinizipFromSource.cmake)
else()
    find_package(PkgConfig REQUIRED)
    pkg_check_modules(MINIZIP REQUIRED IMPORTED_TARGET GLOBAL minizip)
    add_library(Morvane::Minizip ALIAS PkgConfig::MINIZIP)
endif()
