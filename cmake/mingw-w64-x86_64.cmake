# Toolchain file: 64-bit Windows modules cross-compiled on Linux with clang
# and lld in MinGW mode (Debian's clang-14 and lld-14), against MinGW-w64's
# headers and import libraries and GCC's libstdc++ (g++-mingw-w64-x86-64),
# their tests run under Wine.
#
#   cmake -S . -B build-win/modules -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-w64-x86_64.cmake \
#         -DVELMORA_WINDOWS_PYTHON=<directory of python.exe>
#
# clang writes CodeView debug information, which lld links into a PDB beside
# each module (cmake/windows-symbols.cmake), the format the Windows debuggers
# read. The interpreter is not found here: cmake/windows-python.cmake takes it.

set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR AMD64)

set(_velmora_mingw x86_64-w64-mingw32)
find_program(CMAKE_CXX_COMPILER NAMES clang++-14 clang++ REQUIRED)
set(CMAKE_CXX_COMPILER_TARGET ${_velmora_mingw})
find_program(CMAKE_AR NAMES llvm-ar-14 llvm-ar REQUIRED)
find_program(CMAKE_RANLIB NAMES llvm-ranlib-14 llvm-ranlib REQUIRED)
find_program(CMAKE_OBJCOPY NAMES llvm-objcopy-14 llvm-objcopy REQUIRED)
# The version resource (cmake/version.rc.in); windres preprocesses it with
# MinGW's C compiler.
find_program(CMAKE_RC_COMPILER NAMES ${_velmora_mingw}-windres REQUIRED)

# MinGW-w64's headers and libraries. clang 14 does not take Debian's GCC
# directories (12-posix, 12-win32) for versions, so GCC's C++ headers, its
# start files and its libraries (libstdc++, libgcc) are named here. The posix
# thread model: GCC 12's win32 model has no std::thread or std::mutex, which
# the other vendor's library has.
set(CMAKE_SYSROOT /usr/${_velmora_mingw})
file(GLOB _velmora_gcc_dirs LIST_DIRECTORIES true "/usr/lib/gcc/${_velmora_mingw}/*-posix")
list(SORT _velmora_gcc_dirs COMPARE NATURAL)
list(POP_BACK _velmora_gcc_dirs _velmora_gcc)
if(NOT EXISTS "${_velmora_gcc}/libstdc++.a" OR NOT IS_DIRECTORY "${_velmora_gcc}/include/c++")
  message(FATAL_ERROR "No posix-thread MinGW-w64 GCC under /usr/lib/gcc/${_velmora_mingw}"
    " (g++-mingw-w64-x86-64-posix)")
endif()
set(CMAKE_CXX_STANDARD_INCLUDE_DIRECTORIES "${_velmora_gcc}/include/c++"
  "${_velmora_gcc}/include/c++/${_velmora_mingw}" "${_velmora_gcc}/include/c++/backward")
# -B finds crtbegin.o and crtend.o, -L libstdc++ and libgcc; libwinpthread
# (libpthread.a), which GCC's posix model adds by itself, is what libstdc++'s
# threads and libgcc's thread-locals use (lld takes libraries in any order).
foreach(kind IN ITEMS EXE SHARED MODULE)
  set(CMAKE_${kind}_LINKER_FLAGS_INIT "-fuse-ld=lld -B${_velmora_gcc} -L${_velmora_gcc} -lpthread")
endforeach()
# The linker records its command line in the PDB; clang adds the directories
# of LIBRARY_PATH to it, and they are the machine's, not the build's.
set(CMAKE_CXX_LINKER_LAUNCHER env -u LIBRARY_PATH)

set(CMAKE_FIND_ROOT_PATH /usr/${_velmora_mingw})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# Windows programs of the tests run under Wine, through a wrapper that
# quiets Wine, makes the prefix in $WINEPREFIX once and bounds each run.
if(NOT CMAKE_CROSSCOMPILING_EMULATOR)
  set(CMAKE_CROSSCOMPILING_EMULATOR "${CMAKE_CURRENT_LIST_DIR}/../scripts/wine-run.sh")
endif()
