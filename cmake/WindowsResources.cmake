# The icon and version resources of the Windows programs. The icon is drawn by the window's own
# picture code; a program built for Windows cannot run during the build, so a small tool is
# built for the build machine, with its Qt, and writes the .ico.
include(ExternalProject)
set(morvane_icon_tool_folder ${CMAKE_BINARY_DIR}/icon-tool)
set(MORVANE_ICON_FILE ${CMAKE_BINARY_DIR}/Morvane.ico)
ExternalProject_Add(morvane_icon_tool
    SOURCE_DIR ${PROJECT_SOURCE_DIR}/packaging/windows/icon-tool
    BINARY_DIR ${morvane_icon_tool_folder}
    CMAKE_ARGS -DMORVANE_SOURCE_DIR=${PROJECT_SOURCE_DIR} -DCMAKE_BUILD_TYPE=Release
    INSTALL_COMMAND ""
    BUILD_ALWAYS ON
    BUILD_BYPRODUCTS ${morvane_icon_tool_folder}/morvane-windows-icon)
add_custom_command(
    OUTPUT ${MORVANE_ICON_FILE}
    COMMAND ${morvane_icon_tool_folder}/morvane-windows-icon ${MORVANE_ICON_FILE}
    DEPENDS morvane_icon_tool ${PROJECT_SOURCE_DIR}/window/Pictures.cpp
    COMMENT "Drawing the program's Windows icon"
    VERBATIM)
add_custom_target(morvane_windows_icon DEPENDS ${MORVANE_ICON_FILE})

# Gives the target its icon and a version resource from the project's version.
function(morvane_windows_resources target description)
    get_target_property(name ${target} OUTPUT_NAME)
    if(NOT name)
        set(name ${target})
    endif()
    set(MORVANE_RESOURCE_NAME ${name})
    set(MORVANE_RESOURCE_FILE ${name}.exe)
    set(MORVANE_RESOURCE_DESCRIPTION ${description})
    set(rc ${CMAKE_CURRENT_BINARY_DIR}/${target}.rc)
    configure_file(${PROJECT_SOURCE_DIR}/packaging/windows/Program.rc.in ${rc} @ONLY)
    target_sources(${target} PRIVATE ${rc})
    set_source_files_properties(${rc} PROPERTIES OBJECT_DEPENDS ${MORVANE_ICON_FILE})
    add_dependencies(${target} morvane_windows_icon)
endfunction()
