# expat for a cross build to Windows: built here, by the same toolchain, from Debian's own expat
# source package, as a static library, so that the programs import no DLL of their own. Its own
# CMake build makes its configuration header; its tools, tests and install rules stay off.
set(MORVANE_EXPAT_SOURCE "" CACHE PATH
    "The expat folder of Debian's expat source package, unpacked (the one holding lib/xmlparse.c)")
if(NOT EXISTS "${MORVANE_EXPAT_SOURCE}/lib/xmlparse.c")
    message(FATAL_ERROR "No expat sources in \"${MORVANE_EXPAT_SOURCE}\": give the expat folder "
        "of Debian's unpacked expat source package in MORVANE_EXPAT_SOURCE")
endif()
foreach(option EXPAT_BUILD_TOOLS EXPAT_BUILD_EXAMPLES EXPAT_BUILD_TESTS EXPAT_SHARED_LIBS
        EXPAT_BUILD_DOCS EXPAT_BUILD_PKGCONFIG EXPAT_ENABLE_INSTALL)
    set(${option} OFF CACHE BOOL "" FORCE)
endforeach()
# Debian's patches test `#if XML_DTD == 1`, as its autotools build defines it, where expat's
# own CMake build writes an empty definition: the configuration header leaves it out, and the
# command line gives it as Debian's build does.
set(EXPAT_DTD OFF CACHE BOOL "" FORCE)
enable_language(C)
add_subdirectory(${MORVANE_EXPAT_SOURCE} ${CMAKE_BINARY_DIR}/expat EXCLUDE_FROM_ALL SYSTEM)
target_compile_definitions(expat PRIVATE XML_DTD=1)
# Third-party code, compiled as its authors build it: its warnings are not this project's to fix.
target_compile_options(expat PRIVATE -w)
add_library(Morvane::Expat ALIAS expat)
