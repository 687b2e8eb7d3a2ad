# Cross-builds refcif.exe for 64-bit Windows with Debian's mingw-w64 compiler
# (package g++-mingw-w64-x86-64):
#   cmake -S . -B build/windows -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-w64-x86_64.cmake
# The program is linked statically, so refcif.exe needs no DLL beyond those of Windows itself.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)

set(REFCIF_MINGW_TRIPLET x86_64-w64-mingw32)
# Either thread model will do (the program has one thread); Debian installs both.
find_program(REFCIF_MINGW_CXX
  NAMES ${REFCIF_MINGW_TRIPLET}-g++-posix ${REFCIF_MINGW_TRIPLET}-g++-win32
        ${REFCIF_MINGW_TRIPLET}-g++
  REQUIRED)
set(CMAKE_CXX_COMPILER ${REFCIF_MINGW_CXX})

set(CMAKE_FIND_ROOT_PATH /usr/${REFCIF_MINGW_TRIPLET})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

set(CMAKE_EXE_LINKER_FLAGS_INIT "-static -static-libgcc -static-libstdc++")
