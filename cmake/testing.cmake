# GoogleTest, and one helper that builds a test executable and registers it.
#
# Natively GoogleTest comes from the installed package. For Windows it is compiled
# from source by the same compiler (Debian ships it in /usr/src/googletest); a Windows
# developer may point TXTDEDUP_GTEST_SOURCE_DIR at a GoogleTest checkout instead.
if(CMAKE_CROSSCOMPILING)
  set(gtest_default_sources "/usr/src/googletest")
endif()
set(TXTDEDUP_GTEST_SOURCE_DIR "${gtest_default_sources}" CACHE PATH "GoogleTest sources to build")

if(TXTDEDUP_GTEST_SOURCE_DIR AND EXISTS "${TXTDEDUP_GTEST_SOURCE_DIR}/CMakeLists.txt")
  set(INSTALL_GTEST OFF CACHE BOOL "" FORCE)
  set(BUILD_GMOCK OFF CACHE BOOL "" FORCE)
  # With MSVC, GoogleTest takes the same static runtime as the program's code.
  set(gtest_force_shared_crt OFF CACHE BOOL "" FORCE)
  set(CMAKE_POLICY_DEFAULT_CMP0091 NEW)
  add_subdirectory(${TXTDEDUP_GTEST_SOURCE_DIR} ${CMAKE_BINARY_DIR}/googletest EXCLUDE_FROM_ALL)
  if(NOT TARGET GTest::gtest)  # newer GoogleTest releases define the aliases themselves
    add_library(GTest::gtest ALIAS gtest)
    add_library(GTest::gtest_main ALIAS gtest_main)
  endif()
else()
  find_package(GTest)
  if(NOT GTest_FOUND)
    # A plain configure on a machine without GoogleTest still builds the program.
    message(STATUS "GoogleTest not found: the tests are not built. Point "
                   "TXTDEDUP_GTEST_SOURCE_DIR at its sources, or GTest_DIR at an install.")
    set(TXTDEDUP_BUILD_TESTS OFF)
    return()
  endif()
endif()

# Where each test writes its GoogleTest XML report; the Makefile sums them up.
set(TXTDEDUP_TEST_RESULTS "${CMAKE_BINARY_DIR}/test-results" CACHE PATH "Test reports")
set(test_report_dir "${TXTDEDUP_TEST_RESULTS}")
if(CMAKE_CROSSCOMPILING AND CMAKE_CROSSCOMPILING_EMULATOR)
  # Under Wine a path without a drive letter is relative; Z: is the host's root.
  set(test_report_dir "Z:${TXTDEDUP_TEST_RESULTS}")
endif()

# Under the sanitizers every finding fails its test, with a stack, and the leak check
# skips what the suppressions name (each with its reason there).
if(TXTDEDUP_SANITIZE OR TXTDEDUP_FUZZ)
  set(TXTDEDUP_SANITIZER_ENVIRONMENT
    "ASAN_OPTIONS=detect_leaks=1:abort_on_error=1"
    "UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1"
    "LSAN_OPTIONS=suppressions=${PROJECT_SOURCE_DIR}/tests/lsan_suppressions.txt:print_suppressions=0")
endif()
if(TXTDEDUP_TSAN)
  set(TXTDEDUP_SANITIZER_ENVIRONMENT "TSAN_OPTIONS=halt_on_error=1:second_deadlock_stack=1")
endif()

# The limit only catches a test that hangs. ThreadSanitizer slows the job's tests five to
# tenfold, more on a machine of two processors, so they get more.
if(TXTDEDUP_TSAN)
  set(TXTDEDUP_TEST_TIMEOUT 900)
else()
  set(TXTDEDUP_TEST_TIMEOUT 240)
endif()

# txtdedup_add_test(<name> SOURCES <files...> LIBS <libraries...> [ARGS <arguments...>]
#                   [DISPLAY] [MAIN])
# Builds one test executable and registers it as one ctest test (every Wine start
# costs time, so a Windows test executable is never split into one test per case),
# run with ARGS. DISPLAY marks tests that open windows: they run where an X display
# exists. Without MAIN the executable links GoogleTest's own main().
function(txtdedup_add_test name)
  cmake_parse_arguments(ARG "DISPLAY;MAIN" "" "SOURCES;LIBS;ARGS" ${ARGN})
  add_executable(${name} ${ARG_SOURCES})
  target_link_libraries(${name} PRIVATE ${ARG_LIBS} GTest::gtest)
  if(NOT ARG_MAIN)
    target_link_libraries(${name} PRIVATE GTest::gtest_main)
  endif()
  target_include_directories(${name} PRIVATE ${PROJECT_SOURCE_DIR}/src ${PROJECT_SOURCE_DIR}/tests
                             ${TXTDEDUP_GENERATED_DIR})
  add_test(NAME ${name} COMMAND ${name} ${ARG_ARGS})
  set_tests_properties(${name} PROPERTIES
    ENVIRONMENT "GTEST_OUTPUT=xml:${test_report_dir}/${name}.xml;${TXTDEDUP_SANITIZER_ENVIRONMENT}"
    TIMEOUT ${TXTDEDUP_TEST_TIMEOUT})
  if(ARG_DISPLAY)
    set_tests_properties(${name} PROPERTIES LABELS display)
  endif()
endfunction()
