# Toolchain file: 64-bit Windows modules cross-compiled on Linux with
# MinGW-w64 (Debian's g++-mingw-w64-x86-64), their tests run under Wine.
#
#   cmake -S . -B build-win/modules -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-w64-x86_64.cmake \
#         -DVELMORA_WINDOWS_PYTHON=<directory of python.exe>
#
# The interpreter is not found here: cmake/windows-python.cmake takes it.

set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR AMD64)

set(_velmora_mingw x86_64-w64-mingw32)
# The posix thread model: GCC 12's default win32 model has no std::thread or
# std::mutex, which MSVC has.
find_program(_velmora_mingw_cxx NAMES ${_velmora_mingw}-g++-posix ${_velmora_mingw}-g++ REQUIRED)
set(CMAKE_CXX_COMPILER "${_velmora_mingw_cxx}")
find_program(CMAKE_RC_COMPILER NAMES ${_velmora_mingw}-windres)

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
