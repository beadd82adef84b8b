# Cross build for 64-bit Windows with Debian's MinGW-w64. The -posix compilers: the default
# (win32 thread model) ones lack std::thread. Everything is linked statically so the programs
# run under Wine or on Windows without MinGW's DLLs beside them.
#
# PLENVOR_WIN_PREFIX (environment or cache) names the folder that scripts/build-windows-deps.sh
# filled with Qt, MuPDF and the other libraries built for Windows; it is searched before
# Debian's MinGW folder. Taken from the environment so CMake's try_compile projects see it too.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)
set(_mingw x86_64-w64-mingw32)
set(CMAKE_C_COMPILER ${_mingw}-gcc-posix)
set(CMAKE_CXX_COMPILER ${_mingw}-g++-posix)
set(CMAKE_RC_COMPILER ${_mingw}-windres)
if(NOT PLENVOR_WIN_PREFIX AND DEFINED ENV{PLENVOR_WIN_PREFIX})
  set(PLENVOR_WIN_PREFIX "$ENV{PLENVOR_WIN_PREFIX}")
endif()
set(CMAKE_FIND_ROOT_PATH ${PLENVOR_WIN_PREFIX} /usr/${_mingw})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)
set(CMAKE_EXE_LINKER_FLAGS_INIT "-static")
# Debian's MinGW zlib comes with an import library too; the static one keeps zlib1.dll away.
set(ZLIB_USE_STATIC_LIBS ON)
set(CMAKE_CXX_STANDARD_LIBRARIES_INIT "-lwinspool -lgdi32 -luser32 -lkernel32")
set(CMAKE_C_STANDARD_LIBRARIES_INIT "-lwinspool -lgdi32 -luser32 -lkernel32")
