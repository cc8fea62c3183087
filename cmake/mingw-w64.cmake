# Cross-builds for 64-bit Windows with Debian's mingw-w64 (package
# g++-mingw-w64-x86-64-posix). The POSIX threads variant of the compiler
# gives std::thread and friends; everything is linked statically so that
# the .exe needs nothing but the system's own DLLs.
#
# Tests run under Wine: ctest starts each test binary through
# CMAKE_CROSSCOMPILING_EMULATOR (wine64, found on PATH or in Debian's
# /usr/lib/wine).
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)

set(TABRIN_MINGW_PREFIX x86_64-w64-mingw32)
find_program(CMAKE_CXX_COMPILER NAMES ${TABRIN_MINGW_PREFIX}-g++-posix ${TABRIN_MINGW_PREFIX}-g++
             REQUIRED)
find_program(CMAKE_C_COMPILER NAMES ${TABRIN_MINGW_PREFIX}-gcc-posix ${TABRIN_MINGW_PREFIX}-gcc)
find_program(CMAKE_RC_COMPILER NAMES ${TABRIN_MINGW_PREFIX}-windres)

set(CMAKE_FIND_ROOT_PATH /usr/${TABRIN_MINGW_PREFIX})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

set(CMAKE_EXE_LINKER_FLAGS_INIT "-static -static-libgcc -static-libstdc++")

find_program(TABRIN_WINE NAMES wine64 wine PATHS /usr/lib/wine NO_CMAKE_FIND_ROOT_PATH)
if(TABRIN_WINE)
  set(CMAKE_CROSSCOMPILING_EMULATOR ${TABRIN_WINE})
endif()
