# SQLite, the fiche's store, as Morvane::Sqlite: Debian's package on Linux, built from Debian's
# sources for a Windows cross build.
if(TARGET Morvane::Sqlite)
    return()
endif()
if(CMAKE_CROSSCOMPILING AND WIN32)
    include(${CMAKE_CURRENT_LIST_DIR}/SqliteFromSource.cmake)
else()
    find_package(SQLite3 REQUIRED)
    # Seen from every folder, as the tests link the store's library from theirs.
    set_target_properties(SQLite::SQLite3 PROPERTIES IMPORTED_GLOBAL TRUE)
    add_library(Morvane::Sqlite ALIAS SQLite::SQLite3)
endif()
