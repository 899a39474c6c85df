# Language level and build defaults shared by every target.
set (CMAKE_CXX_STANDARD 17)
set (CMAKE_CXX_STANDARD_REQUIRED ON)
set (CMAKE_CXX_EXTENSIONS OFF)
set (CMAKE_POSITION_INDEPENDENT_CODE ON)
set (CMAKE_EXPORT_COMPILE_COMMANDS ON)

if (NOT CMAKE_BUILD_TYPE AND NOT CMAKE_CONFIGURATION_TYPES)
    set (CMAKE_BUILD_TYPE Release CACHE STRING "Build type" FORCE)
endif()

# juce_core embeds __DATE__ and __TIME__, so ccache needs time_macros sloppiness
# to give hits at all. The sanitizer builds carry debug information, for which
# ccache would hash the build folder; CCACHE_NOHASHDIR lets a fresh clone reuse
# the JUCE objects of another folder (only the paths inside debug info differ).
find_program (CCACHE_PROGRAM ccache)
if (CCACHE_PROGRAM)
    set (CMAKE_C_COMPILER_LAUNCHER ${CMAKE_COMMAND} -E env CCACHE_SLOPPINESS=time_macros CCACHE_NOHASHDIR=1 ${CCACHE_PROGRAM})
    set (CMAKE_CXX_COMPILER_LAUNCHER ${CMAKE_COMMAND} -E env CCACHE_SLOPPINESS=time_macros CCACHE_NOHASHDIR=1 ${CCACHE_PROGRAM})
endif()

# TARVENDALE_SANITIZE=ON builds everything with AddressSanitizer and
# UndefinedBehaviorSanitizer; any report aborts the test that caused it.
option (TARVENDALE_SANITIZE "Build with ASan and UBSan" OFF)
if (TARVENDALE_SANITIZE)
    add_compile_options (-fsanitize=address,undefined -fno-sanitize-recover=all -fno-omit-frame-pointer)
    add_link_options (-fsanitize=address,undefined)
endif()

# TARVENDALE_THREAD_SANITIZE=ON builds everything with ThreadSanitizer (it cannot
# be combined with ASan). JUCE's own reports are suppressed in
# tests/tsan-suppressions.txt, each with its reason.
option (TARVENDALE_THREAD_SANITIZE "Build with TSan" OFF)
if (TARVENDALE_THREAD_SANITIZE)
    add_compile_options (-fsanitize=thread -fno-omit-frame-pointer)
    add_link_options (-fsanitize=thread)
endif()
