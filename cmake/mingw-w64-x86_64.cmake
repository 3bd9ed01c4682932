# Cross-compiling for 64-bit Windows with Debian's mingw-w64
# (g++-mingw-w64-x86-64).  The posix thread variant is the one whose C++
# library has std::mutex, which GoogleTest needs; the executables are linked
# statically so that each runs alone on a Windows machine, and the tests run
# them under wine.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)

set(TARNWICK_MINGW_PREFIX x86_64-w64-mingw32)
set(CMAKE_C_COMPILER ${TARNWICK_MINGW_PREFIX}-gcc-posix)
set(CMAKE_CXX_COMPILER ${TARNWICK_MINGW_PREFIX}-g++-posix)
set(CMAKE_RC_COMPILER ${TARNWICK_MINGW_PREFIX}-windres)

set(CMAKE_FIND_ROOT_PATH /usr/${TARNWICK_MINGW_PREFIX})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# No DLL of the compiler's runtime (libstdc++, libgcc, winpthread) is needed
# beside the executables.
set(CMAKE_EXE_LINKER_FLAGS_INIT "-static")

# The C library is msvcrt.dll, where each memcpy, memmove or memset is a call
# into the DLL: the copies of a few bytes that the exporter makes for every
# field and message cost more in the calls than in the copying.  Copies of a
# size known only at run time are made inline when they are short.
set(CMAKE_CXX_FLAGS_INIT "-minline-stringops-dynamically")

# Test programs and the tools they start run under wine (cmake/wine-run.sh),
# quietly, in a prefix of the build tree's own so that no other user of wine
# is disturbed.
# The browser tests, run by the host's Python, start the programs through the
# same script and prefix.
find_program(TARNWICK_WINE wine)
find_program(TARNWICK_ENV env)
set(TARNWICK_WINE_RUN ${CMAKE_CURRENT_LIST_DIR}/wine-run.sh)
set(TARNWICK_WINE_PREFIX ${CMAKE_BINARY_DIR}/wine-prefix)
if(TARNWICK_WINE)
  set(CMAKE_CROSSCOMPILING_EMULATOR
      ${TARNWICK_ENV} WINE=${TARNWICK_WINE} WINEPREFIX=${TARNWICK_WINE_PREFIX}
      sh ${TARNWICK_WINE_RUN})
endif()
