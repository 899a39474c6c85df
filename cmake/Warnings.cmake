# Strict warnings on the project's own files only. JUCE's module sources compile
# inside the same targets and its headers warn under GCC 12 Release builds, so the
# flags go on source files, not on targets. Source-file properties are scoped by
# directory: pass the target so the property lands in the directory that builds it.
#
#   tarvendale_warnings (TARGET <target> SOURCES <files...>)
function (tarvendale_warnings)
    cmake_parse_arguments (ARG "" "TARGET" "SOURCES" ${ARGN})
    get_target_property (targetDir ${ARG_TARGET} SOURCE_DIR)
    set_source_files_properties (${ARG_SOURCES}
        TARGET_DIRECTORY ${ARG_TARGET}
        PROPERTIES COMPILE_OPTIONS "-Wall;-Wextra;-Werror;-Wno-error=deprecated-declarations")
endfunction()

# Links the project's interface libraries into a target and puts the warnings on
# their sources there, since interface sources compile inside each consumer.
#
#   tarvendale_link_own (<target> <libraries...>)
function (tarvendale_link_own target)
    foreach (library IN LISTS ARGN)
        target_link_libraries (${target} PRIVATE ${library})
        get_target_property (sources ${library} INTERFACE_SOURCES)
        if (sources)
            tarvendale_warnings (TARGET ${target} SOURCES ${sources})
        endif()
    endforeach()
endfunction()
