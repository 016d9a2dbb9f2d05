# Warnings and the character sets, gathered in one place for every target.
#
# The sources are UTF-8; every string literal is compiled to GBK (code page 936),
# the ANSI code page of the systems the program is written for.
if(MSVC)
  # The C and C++ runtime linked in, so the program needs no VC++ runtime DLLs.
  set(CMAKE_MSVC_RUNTIME_LIBRARY "MultiThreaded$<$<CONFIG:Debug>:Debug>")
  add_compile_options(/W4 /source-charset:utf-8 /execution-charset:.936)
  add_compile_definitions(_CRT_SECURE_NO_WARNINGS)
else()
  add_compile_options(-Wall -Wextra -Wpedantic -Wno-invalid-source-encoding
                      -finput-charset=UTF-8 -fexec-charset=GBK)
endif()

if(WIN32 AND NOT MSVC)
  # One self-contained executable: no libstdc++, libgcc or winpthread DLLs beside it.
  add_link_options(-static)
endif()
