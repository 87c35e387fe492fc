# SQLite for a cross build to Windows: built here, by the same toolchain, from Debian's own
# sqlite3 source package (scripts/debian-source.sh fetches and unpacks it, patches applied), as
# a static library, so that the programs import no DLL of their own. That package is SQLite's
# full tree, not its one-file form: sqlite3.c and sqlite3.h are made by the tree's own build,
# configured and run on the build machine (`make sqlite3.c`: its parser generator and small
# tools compiled by the machine's C compiler, the rest done by tclsh), in the build folder, the
# sources left untouched. The header it makes is the one Debian's libsqlite3-dev installs.
set(MORVANE_SQLITE_SOURCE "" CACHE PATH
    "Debian's sqlite3 source package, unpacked (scripts/debian-source.sh prints where)")
if(NOT EXISTS "${MORVANE_SQLITE_SOURCE}/tool/mksqlite3c.tcl"
        OR NOT EXISTS "${MORVANE_SQLITE_SOURCE}/configure")
    message(FATAL_ERROR "No SQLite sources in \"${MORVANE_SQLITE_SOURCE}\": give the folder that "
        "bash scripts/debian-source.sh sqlite3 libsqlite3-dev prints in MORVANE_SQLITE_SOURCE")
endif()

# The build machine's tools, never the cross compiler: the generators run here.
find_program(MORVANE_BUILD_MACHINE_CC NAMES cc gcc NO_CMAKE_FIND_ROOT_PATH)
find_program(MORVANE_GNU_MAKE NAMES gmake make NO_CMAKE_FIND_ROOT_PATH)
find_program(MORVANE_TCLSH NAMES tclsh8.6 tclsh NO_CMAKE_FIND_ROOT_PATH)
if(NOT MORVANE_BUILD_MACHINE_CC OR NOT MORVANE_GNU_MAKE OR NOT MORVANE_TCLSH)
    message(FATAL_ERROR "Making sqlite3.c from SQLite's sources needs this machine's C compiler, "
        "GNU make and tclsh: install gcc, make and tcl")
endif()

set(amalgamation ${CMAKE_BINARY_DIR}/sqlite)
set(work ${amalgamation}/make)
# The caller's environment is the cross build's: its compiler flags and make's job server stay
# out of the native build, which runs alone.
set(native_environment ${CMAKE_COMMAND} -E env --unset=MAKEFLAGS --unset=MFLAGS --unset=MAKELEVEL
    CC=${MORVANE_BUILD_MACHINE_CC} CFLAGS=-O2 CPPFLAGS= LDFLAGS= TCLSH_CMD=${MORVANE_TCLSH})
# The generated parser keeps every part of the grammar: it would differ only for SQLITE_OMIT_
# options that the grammar tests, of which the library below sets none.
add_custom_command(
    OUTPUT ${amalgamation}/sqlite3.c ${amalgamation}/sqlite3.h
    COMMAND ${CMAKE_COMMAND} -E rm -rf ${work}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${work}
    COMMAND ${CMAKE_COMMAND} -E chdir ${work} ${native_environment}
        sh ${MORVANE_SQLITE_SOURCE}/configure --quiet --disable-tcl --disable-readline
        --disable-editline
    COMMAND ${CMAKE_COMMAND} -E chdir ${work} ${native_environment}
        ${MORVANE_GNU_MAKE} -s sqlite3.c "LIBTOOL=./libtool --silent"
    COMMAND ${CMAKE_COMMAND} -E copy ${work}/sqlite3.c ${work}/sqlite3.h ${amalgamation}
    COMMAND ${CMAKE_COMMAND} -E rm -rf ${work}
    DEPENDS ${MORVANE_SQLITE_SOURCE}/VERSION ${MORVANE_SQLITE_SOURCE}/manifest
    COMMENT "Making sqlite3.c from Debian's SQLite sources"
    VERBATIM)

enable_language(C)
add_library(morvane_sqlite STATIC ${amalgamation}/sqlite3.c)
# The store builds its file in memory and opens it read-only as outside input:
# - SQLITE_DQS=0: a double-quoted word is a name, never a string, so that a misquoted name in
#   the schema's statements fails instead of comparing with a constant;
# - SQLITE_OMIT_LOAD_EXTENSION: no SQL can load a DLL;
# - SQLITE_THREADSAFE=2: a connection is never shared between threads (one class owns it), yet
#   two connections may live on two threads: SQLite's shared state (its memory, page cache and
#   open files) keeps its locks, which 0 would take out;
# - SQLITE_SECURE_DELETE, as Debian's library is built, so that the store's file has the same
#   bytes as the Linux build writes.
# Serialization stays in, as the writer hands its database over by sqlite3_serialize. Foreign
# keys and the rest of SQLite's defaults are Debian's too; the extensions Debian adds (full-text
# search, R-trees, sessions) are left out, as the store uses none of them.
target_compile_definitions(morvane_sqlite PRIVATE
    SQLITE_DQS=0 SQLITE_OMIT_LOAD_EXTENSION SQLITE_THREADSAFE=2 SQLITE_SECURE_DELETE)
# Third-party code, compiled as Debian compiles it: its warnings are not this project's to fix.
target_compile_options(morvane_sqlite PRIVATE -w -fno-strict-aliasing)
target_include_directories(morvane_sqlite SYSTEM PUBLIC ${amalgamation})
add_library(Morvane::Sqlite ALIAS morvane_sqlite)
