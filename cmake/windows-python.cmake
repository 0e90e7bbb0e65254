# The Windows interpreter of a cross build (cmake/mingw-w64-x86_64.cmake).
#
# FindPython2 asks the interpreter itself where its headers and library are,
# which a Windows interpreter cannot answer on Linux. This takes them from
# the interpreter's directory in the Windows layout instead, as the installer
# and scripts/build-windows-python.sh leave it:
#
#   VELMORA_WINDOWS_PYTHON/python.exe (or python_d.exe), include/Python.h,
#   libs/libpython27.a or libs/python27.lib (libpython27_d.a, python27_d.lib)
#
# It defines what the rest of the build uses from FindPython2: the target
# Python2::Module and Python2_EXECUTABLE (run by the tests through
# CMAKE_CROSSCOMPILING_EMULATOR), and VELMORA_PY_DEBUG.

set(VELMORA_WINDOWS_PYTHON "" CACHE PATH
  "Directory of the Windows interpreter (python.exe, include/, libs/)")
if(NOT IS_DIRECTORY "${VELMORA_WINDOWS_PYTHON}")
  message(FATAL_ERROR "A Windows build needs -DVELMORA_WINDOWS_PYTHON=<directory of python.exe>"
    " (scripts/build-windows-python.sh makes one)")
endif()
get_filename_component(VELMORA_WINDOWS_PYTHON "${VELMORA_WINDOWS_PYTHON}" ABSOLUTE)

# A directory with only the debug interpreter is taken as a debug one.
if(NOT EXISTS "${VELMORA_WINDOWS_PYTHON}/python.exe"
   AND EXISTS "${VELMORA_WINDOWS_PYTHON}/python_d.exe")
  set(_velmora_windows_debug ON)
else()
  set(_velmora_windows_debug OFF)
endif()
option(VELMORA_WINDOWS_PYTHON_DEBUG "Build for the debug interpreter (python_d.exe)"
  ${_velmora_windows_debug})

if(VELMORA_WINDOWS_PYTHON_DEBUG)
  set(VELMORA_PY_DEBUG 1)
  set(_velmora_tag "_d")
else()
  set(VELMORA_PY_DEBUG 0)
  set(_velmora_tag "")
endif()

set(Python2_EXECUTABLE "${VELMORA_WINDOWS_PYTHON}/python${_velmora_tag}.exe")
find_path(VELMORA_WINDOWS_PYTHON_INCLUDE Python.h PATHS "${VELMORA_WINDOWS_PYTHON}/include"
  NO_DEFAULT_PATH NO_CMAKE_FIND_ROOT_PATH)
find_file(VELMORA_WINDOWS_PYTHON_LIBRARY
  NAMES libpython27${_velmora_tag}.a python27${_velmora_tag}.lib
  PATHS "${VELMORA_WINDOWS_PYTHON}/libs" NO_DEFAULT_PATH NO_CMAKE_FIND_ROOT_PATH)
foreach(needed IN ITEMS Python2_EXECUTABLE VELMORA_WINDOWS_PYTHON_INCLUDE
                        VELMORA_WINDOWS_PYTHON_LIBRARY)
  if(NOT EXISTS "${${needed}}")
    message(FATAL_ERROR "${VELMORA_WINDOWS_PYTHON} is no Windows interpreter in the installer's"
      " layout: ${needed} not found")
  endif()
endforeach()

# The import library is linked from a copy in the build tree: the linker
# writes the paths of its inputs into the PDB, and names those in the build
# tree relative to it, so no path of the interpreter's directory is written.
get_filename_component(_velmora_library_name "${VELMORA_WINDOWS_PYTHON_LIBRARY}" NAME)
set(_velmora_library_copy "${CMAKE_BINARY_DIR}/windows-python/${_velmora_library_name}")
configure_file("${VELMORA_WINDOWS_PYTHON_LIBRARY}" "${_velmora_library_copy}" COPYONLY)

# PC/pyconfig.h sets MS_WIN64 only for the other vendor's compiler. Without
# it Py_ssize_t has 32 bits and the module would call Py_InitModule4, where
# the 64-bit python27.dll has Py_InitModule4_64.
add_library(Python2::Module INTERFACE IMPORTED)
set_target_properties(Python2::Module PROPERTIES
  INTERFACE_INCLUDE_DIRECTORIES "${VELMORA_WINDOWS_PYTHON_INCLUDE}"
  INTERFACE_COMPILE_DEFINITIONS MS_WIN64
  INTERFACE_LINK_LIBRARIES "${_velmora_library_copy}")

# The Wine prefix the tests run in, made once by the first test that needs it.
set(VELMORA_WINE_PREFIX "${CMAKE_BINARY_DIR}/wine-prefix" CACHE PATH
  "Wine prefix of the tests (WINEPREFIX)")

# velmora_add_table_test(<module target>): a test that reads the import and
# export tables of the built module (cmake/check-module-tables.cmake).
find_program(VELMORA_OBJDUMP NAMES x86_64-w64-mingw32-objdump objdump)
function(velmora_add_table_test target)
  if(NOT VELMORA_OBJDUMP)
    message(FATAL_ERROR "No objdump for the Windows module tables (x86_64-w64-mingw32-objdump)")
  endif()
  add_test(NAME ${target}_tables
    COMMAND "${CMAKE_COMMAND}" "-DOBJDUMP=${VELMORA_OBJDUMP}" "-DMODULE=$<TARGET_FILE:${target}>"
            "-DENTRY=init${target}" "-DPYTHON_DLL=python27${_velmora_tag}.dll"
            -P "${PROJECT_SOURCE_DIR}/cmake/check-module-tables.cmake")
endfunction()
