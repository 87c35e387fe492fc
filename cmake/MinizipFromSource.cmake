# minizip for a cross build to Windows: built here, by the same toolchain, from Debian's own
# minizip source package (scripts/debian-source.sh fetches and unpacks it), against Debian's
# static MinGW zlib (libz-mingw-w64-dev), so that the programs import no DLL of their own.
# The headers are found as on Linux, `#include <unzip.h>`, the minizip folder on the path.
set(MORVANE_MINIZIP_SOURCE "" CACHE PATH
    "Debian's minizip source package, unpacked (scripts/debian-source.sh prints where)")
if(NOT EXISTS "${MORVANE_MINIZIP_SOURCE}/unzip.c")
    message(FATAL_ERROR "No minizip sources in \"${MORVANE_MINIZIP_SOURCE}\": give the folder that "
        "bash scripts/debian-source.sh minizip libminizip-dev prints in MORVANE_MINIZIP_SOURCE")
endif()

# The static library only: the import library libz.dll.a beside it would bring zlib1.dll.
set(ZLIB_USE_STATIC_LIBS ON)
find_package(ZLIB REQUIRED)
if(ZLIB_LIBRARY MATCHES "[.]dll[.]a$" OR NOT ZLIB_LIBRARY MATCHES "[.]a$")
    message(FATAL_ERROR "The Windows build links zlib statically, not ${ZLIB_LIBRARY}: "
        "install libz-mingw-w64-dev")
endif()

enable_language(C)
add_library(morvane_minizip STATIC
    ${MORVANE_MINIZIP_SOURCE}/ioapi.c
    ${MORVANE_MINIZIP_SOURCE}/unzip.c
    ${MORVANE_MINIZIP_SOURCE}/zip.c
)
# Third-party code, compiled as Debian compiles it: its warnings are not this project's to fix.
target_compile_options(morvane_minizip PRIVATE -w)
target_include_directories(morvane_minizip SYSTEM PUBLIC ${MORVANE_MINIZIP_SOURCE})
# By its path rather than ZLIB::ZLIB, a target that only the folder which found it may see.
target_include_directories(morvane_minizip SYSTEM PUBLIC ${ZLIB_INCLUDE_DIRS})
target_link_libraries(morvane_minizip PUBLIC ${ZLIB_LIBRARY})
add_library(Morvane::Minizip ALIAS morvane_minizip)
