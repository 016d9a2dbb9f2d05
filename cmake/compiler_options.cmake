# Warnings, the character sets and the checked builds, gathered in one place for every
# target.
#
# The sources are UTF-8; every string literal is compiled to GBK (code page 936),
# the ANSI code page of the systems the program is written for.
option(TXTDEDUP_SANITIZE "Build with AddressSanitizer and UndefinedBehaviorSanitizer" OFF)
option(TXTDEDUP_TSAN "Build with ThreadSanitizer" OFF)
option(TXTDEDUP_FUZZ "Build the fuzz targets with libFuzzer (clang only)" OFF)

if(MSVC)
  # The C and C++ runtime linked in, so the program needs no VC++ runtime DLLs.
  set(CMAKE_MSVC_RUNTIME_LIBRARY "MultiThreaded$<$<CONFIG:Debug>:Debug>")
  add_compile_options(/W4 /source-charset:utf-8 /execution-charset:.936)
  add_compile_definitions(_CRT_SECURE_NO_WARNINGS)
elseif(CMAKE_CXX_COMPILER_ID MATCHES "Clang")
  # Clang compiles literals to UTF-8 only. Its builds here are the fuzz targets, which
  # compare texts only with the same literals, never with GBK bytes.
  add_compile_options(-Wall -Wextra -Wpedantic -Wno-invalid-source-encoding)
else()
  add_compile_options(-Wall -Wextra -Wpedantic -Wno-invalid-source-encoding
                      -finput-charset=UTF-8 -fexec-charset=GBK)
endif()

if(WIN32)
  # Windows 7 is the oldest system the program runs on: the headers then declare no
  # call that it lacks.
  add_compile_definitions(_WIN32_WINNT=0x0601 WINVER=0x0601)
endif()

if(WIN32 AND NOT MSVC)
  # One self-contained executable: no libstdc++, libgcc or winpthread DLLs beside it.
  # No time stamp in the PE header, so that two builds of one source are the same bytes.
  add_link_options(-static -Wl,--no-insert-timestamp)
endif()

if(NOT MSVC)
  # No build folder in the output (file names in assertions and debug information).
  add_compile_options(-ffile-prefix-map=${PROJECT_SOURCE_DIR}=.
                      -ffile-prefix-map=${PROJECT_BINARY_DIR}=build)
endif()

# Undefined behaviour ends the run like a memory error does: a finding, not a warning.
set(TXTDEDUP_SANITIZER_FLAGS -fsanitize=address,undefined -fno-sanitize-recover=undefined
                             -fno-omit-frame-pointer)
if(TXTDEDUP_SANITIZE)
  add_compile_options(${TXTDEDUP_SANITIZER_FLAGS})
  add_link_options(-fsanitize=address,undefined)
endif()
if(TXTDEDUP_TSAN)
  add_compile_options(-fsanitize=thread -fno-omit-frame-pointer)
  add_link_options(-fsanitize=thread)
endif()
# The checked builds keep their assertions, which their build type would drop.
if(TXTDEDUP_SANITIZE OR TXTDEDUP_TSAN)
  add_compile_options(-UNDEBUG)
endif()
if(TXTDEDUP_FUZZ)
  if(NOT CMAKE_CXX_COMPILER_ID MATCHES "Clang")
    message(FATAL_ERROR "TXTDEDUP_FUZZ needs clang, for libFuzzer")
  endif()
  # Every library gets the coverage the fuzzer steers by; only the targets link its main.
  add_compile_options(${TXTDEDUP_SANITIZER_FLAGS} -fsanitize=fuzzer-no-link)
  add_link_options(-fsanitize=address,undefined)
endif()
