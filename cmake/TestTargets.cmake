# One function per kind of target, so every test and benchmark is built alike.

include (GoogleTest OPTIONAL)
find_package (GTest QUIET)

# Every CTest case gets a time limit, so a test that loops or waits forever
# fails instead of hanging the run. The slowest cases take a few seconds
# (host cases ten or so under the sanitizers); the limit leaves a wide margin.
set (TARVENDALE_TEST_TIMEOUT 120 CACHE STRING "Seconds each CTest case may run")

#   tarvendale_add_test (NAME <exe> SOURCES <files...> [OWN <project libs...>]
#                        [LIBS <other libs...>] [LABELS <labels...>]
#                        [REAL_WINDOWS <GoogleTest filter>])
# An executable run through CTest, one CTest case per GoogleTest case. OWN names
# the project's interface libraries, whose sources get the strict warnings too.
# The cases REAL_WINDOWS matches open windows on the X server and each runs
# alone: they share its pointer and focus, and their events must not wait
# behind a loaded machine.
function (tarvendale_add_test)
    cmake_parse_arguments (ARG "" "NAME;REAL_WINDOWS" "SOURCES;OWN;LIBS;LABELS" ${ARGN})
    add_executable (${ARG_NAME} ${ARG_SOURCES})
    tarvendale_link_own (${ARG_NAME} ${ARG_OWN})
    target_link_libraries (${ARG_NAME} PRIVATE ${ARG_LIBS} GTest::gtest)
    target_include_directories (${ARG_NAME} PRIVATE ${PROJECT_SOURCE_DIR} ${PROJECT_SOURCE_DIR}/tests)
    tarvendale_warnings (TARGET ${ARG_NAME} SOURCES ${ARG_SOURCES})
    if (NOT ARG_REAL_WINDOWS)
        gtest_discover_tests (${ARG_NAME}
            DISCOVERY_TIMEOUT 60
            PROPERTIES LABELS "${ARG_LABELS}" TIMEOUT ${TARVENDALE_TEST_TIMEOUT})
        return()
    endif()
    gtest_discover_tests (${ARG_NAME}
        DISCOVERY_TIMEOUT 60 TEST_FILTER "-${ARG_REAL_WINDOWS}"
        PROPERTIES LABELS "${ARG_LABELS}" TIMEOUT ${TARVENDALE_TEST_TIMEOUT})
    gtest_discover_tests (${ARG_NAME}
        DISCOVERY_TIMEOUT 60 TEST_FILTER "${ARG_REAL_WINDOWS}"
        PROPERTIES LABELS "${ARG_LABELS}" TIMEOUT ${TARVENDALE_TEST_TIMEOUT} RUN_SERIAL TRUE)
endfunction()

#   tarvendale_add_bench (NAME <exe> SOURCES <files...> [OWN <libs...>] [LIBS <libs...>])
# A Google Benchmark program; never part of the CTest run.
function (tarvendale_add_bench)
    cmake_parse_arguments (ARG "" "NAME" "SOURCES;OWN;LIBS" ${ARGN})
    find_package (benchmark REQUIRED)
    add_executable (${ARG_NAME} ${ARG_SOURCES})
    tarvendale_link_own (${ARG_NAME} ${ARG_OWN})
    target_link_libraries (${ARG_NAME} PRIVATE ${ARG_LIBS} benchmark::benchmark)
    target_include_directories (${ARG_NAME} PRIVATE ${PROJECT_SOURCE_DIR} ${PROJECT_SOURCE_DIR}/tests)
    tarvendale_warnings (TARGET ${ARG_NAME} SOURCES ${ARG_SOURCES})
endfunction()
