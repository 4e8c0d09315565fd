# Cross build for 64-bit Windows with Debian's mingw-w64 compiler (the posix-threads flavour,
# which std::thread needs). Used by the windows-cross preset; scripts/windows-deps installs the
# compiler and builds the libraries this looks for.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)

set(CMAKE_C_COMPILER x86_64-w64-mingw32-gcc-posix)
set(CMAKE_CXX_COMPILER x86_64-w64-mingw32-g++-posix)
set(CMAKE_RC_COMPILER x86_64-w64-mingw32-windres)

# Libraries, headers and CMake packages come from the mingw tree and from what
# scripts/windows-deps built and staged, never from the host: /usr/include breaks a mingw build.
get_filename_component(TAMREL_WINDOWS_DEPS ${CMAKE_CURRENT_LIST_DIR}/../build/windows-deps/prefix
    ABSOLUTE)
set(CMAKE_FIND_ROOT_PATH /usr/x86_64-w64-mingw32 ${TAMREL_WINDOWS_DEPS})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# Everything linked in (the C++ and threads run-time included), so that a program runs on a bare
# Windows or Wine without DLLs beside it.
set(CMAKE_EXE_LINKER_FLAGS_INIT -static)

# Tests and the programs' checks run the .exe files under Wine.
set(CMAKE_CROSSCOMPILING_EMULATOR /usr/lib/wine/wine64)
