# Helpers shared by the module, stand-in and test directories.
#
# The build tree holds an importable package: ${VELMORA_PACKAGE_DIR} is
# <build>/velmora, so PYTHONPATH=<build> is all a user needs.

set(VELMORA_PACKAGE_DIR "${CMAKE_BINARY_DIR}/velmora")
file(MAKE_DIRECTORY "${VELMORA_PACKAGE_DIR}")
configure_file("${PROJECT_SOURCE_DIR}/src/velmora/__init__.py" "${VELMORA_PACKAGE_DIR}/__init__.py" COPYONLY)
# The project's version (project() in CMakeLists.txt, its one place), for the
# scripts that name what they make after it (scripts/release.sh).
file(CONFIGURE OUTPUT "${PROJECT_BINARY_DIR}/velmora-version.txt" CONTENT "${PROJECT_VERSION}\n")

# A debug interpreter (it has sys.gettotalrefcount) loads only modules built
# with Py_DEBUG and named *_d.so (*_d.pyd on Windows). Its include directory
# links the release pyconfig.h once the headers are taken as system headers,
# so Py_DEBUG is defined here rather than read from there. A cross build
# cannot ask its interpreter: cmake/windows-python.cmake has set it.
if(NOT DEFINED VELMORA_PY_DEBUG)
  execute_process(
    COMMAND "${Python2_EXECUTABLE}" -c "import sys; print(int(hasattr(sys, 'gettotalrefcount')))"
    OUTPUT_VARIABLE VELMORA_PY_DEBUG OUTPUT_STRIP_TRAILING_WHITESPACE
    RESULT_VARIABLE _velmora_py_rc)
  if(NOT _velmora_py_rc EQUAL 0)
    message(FATAL_ERROR "${Python2_EXECUTABLE} does not run")
  endif()
endif()
if(VELMORA_PY_DEBUG)
  set(_velmora_debug_tag "_d")
else()
  set(_velmora_debug_tag "")
endif()
if(WIN32)
  set(VELMORA_MODULE_SUFFIX "${_velmora_debug_tag}.pyd")
else()
  set(VELMORA_MODULE_SUFFIX "${_velmora_debug_tag}.so")
endif()
message(STATUS "velmora: interpreter ${Python2_EXECUTABLE}, debug=${VELMORA_PY_DEBUG}, suffix ${VELMORA_MODULE_SUFFIX}")

# The fixed name under which a build writes the source tree's path: in
# __FILE__, which the debug interpreter's reference count checks name, and on
# Windows in the debug information (cmake/windows-module.cmake). The same
# sources then give the same modules wherever they are.
set(VELMORA_DEBUG_SOURCE_DIR /velmora)
if(WIN32)
  include("${CMAKE_CURRENT_LIST_DIR}/windows-module.cmake")
endif()

include(CheckIPOSupported)
check_ipo_supported(RESULT VELMORA_IPO OUTPUT _velmora_ipo_output LANGUAGES CXX)
if(VELMORA_SANITIZE OR CMAKE_BUILD_TYPE STREQUAL "Debug")
  set(VELMORA_IPO OFF)
endif()
# The full link-time optimisation, not clang's thin one, whose names depend
# on where the sources are (cmake/windows-module.cmake).
if(VELMORA_WINDOWS_PDB)
  set(CMAKE_CXX_COMPILE_OPTIONS_IPO -flto)
endif()

# Compile options for everything that includes the 2.7 headers.
function(velmora_python_target target)
  target_link_libraries(${target} PUBLIC Python2::Module)
  # The 2.7 headers cast through PyObject* everywhere; strict aliasing would
  # let the optimiser reorder reads of the same object through other types.
  target_compile_options(${target} PRIVATE
    $<$<CXX_COMPILER_ID:GNU,Clang>:-Wall -Wextra -fno-strict-aliasing>)
  # __FILE__ under the source tree's fixed name.
  target_compile_options(${target} PRIVATE
    "$<$<CXX_COMPILER_ID:GNU,Clang>:-fmacro-prefix-map=${PROJECT_SOURCE_DIR}=${VELMORA_DEBUG_SOURCE_DIR}>")
  # MinGW's GCC checks the formats of PyErr_Format and PyString_FromFormat
  # against the msvcrt.dll dialect, which has no %zd. Those functions format
  # by themselves, and %zd is right there on every platform; the other
  # builds, clang's for Windows too, check the formats.
  if(MINGW AND CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
    target_compile_options(${target} PRIVATE -Wno-format)
  endif()
  if(VELMORA_PY_DEBUG)
    target_compile_definitions(${target} PUBLIC Py_DEBUG)
  endif()
  if(WIN32)
    velmora_windows_compile_options(${target})
  endif()
  if(VELMORA_SANITIZE)
    target_compile_options(${target} PUBLIC -fsanitize=address,undefined -fno-omit-frame-pointer
      -fno-sanitize-recover=undefined)
    target_link_options(${target} PUBLIC -fsanitize=address,undefined)
  endif()
  # The runtime's small operations sit on every hot path of the modules:
  # link-time optimisation lets them inline across the static library.
  if(VELMORA_IPO)
    set_target_properties(${target} PROPERTIES INTERPROCEDURAL_OPTIMIZATION ON)
  endif()
  set_target_properties(${target} PROPERTIES
    CXX_VISIBILITY_PRESET hidden
    VISIBILITY_INLINES_HIDDEN ON
    POSITION_INDEPENDENT_CODE ON)
endfunction()

# The sanitizer runtimes of a VELMORA_SANITIZE build. The interpreter itself
# is not instrumented, so ASan's runtime must be the first library it loads:
# every test starts it with the runtimes preloaded. CPython frees part of its
# memory only at exit (or never), so leak detection stays off; reference leaks
# are the debug interpreter's business. A failed allocation gives MemoryError
# as it does without the sanitizer. Only instrumented code is checked: the
# interpreter's own small-object allocator (pymalloc) is not, and it raises no
# false reports, but it also hides a use after free of a small object from
# ASan, which the debug interpreter's freed-memory patterns catch instead.
# Freed blocks are filled, so that the uninstrumented interpreter reading
# memory that our code let it free goes wrong visibly instead of silently.
if(VELMORA_SANITIZE)
  if(WIN32)
    message(FATAL_ERROR "VELMORA_SANITIZE needs a GCC or Clang toolchain on a Unix system")
  endif()
  if(NOT VELMORA_SANITIZER_PRELOAD)
    if(CMAKE_CXX_COMPILER_ID STREQUAL "Clang")
      set(_velmora_sanitizer_libraries libclang_rt.asan-${CMAKE_SYSTEM_PROCESSOR}.so)
    else()
      set(_velmora_sanitizer_libraries libasan.so libubsan.so)
    endif()
    set(_velmora_preload "")
    foreach(library IN LISTS _velmora_sanitizer_libraries)
      execute_process(
        COMMAND "${CMAKE_CXX_COMPILER}" -print-file-name=${library}
        OUTPUT_VARIABLE _velmora_library_path OUTPUT_STRIP_TRAILING_WHITESPACE
        RESULT_VARIABLE _velmora_library_rc)
      if(NOT _velmora_library_rc EQUAL 0 OR NOT IS_ABSOLUTE "${_velmora_library_path}"
         OR NOT EXISTS "${_velmora_library_path}")
        message(FATAL_ERROR "VELMORA_SANITIZE: ${CMAKE_CXX_COMPILER} does not know ${library}"
          " (got '${_velmora_library_path}'); set VELMORA_SANITIZER_PRELOAD by hand")
      endif()
      get_filename_component(_velmora_library_path "${_velmora_library_path}" REALPATH)
      list(APPEND _velmora_preload "${_velmora_library_path}")
    endforeach()
    string(REPLACE ";" ":" _velmora_preload "${_velmora_preload}")
    set(VELMORA_SANITIZER_PRELOAD "${_velmora_preload}" CACHE STRING
      "Colon-separated sanitizer runtimes preloaded into the interpreter by the tests" FORCE)
  endif()
  set(VELMORA_ASAN_OPTIONS
    "detect_leaks=0:halt_on_error=1:abort_on_error=1:allocator_may_return_null=1:detect_stack_use_after_return=1:strict_string_checks=1:check_initialization_order=1:max_free_fill_size=65536:free_fill_byte=219"
    CACHE STRING "ASAN_OPTIONS of the tests of a sanitizer build")
  set(VELMORA_UBSAN_OPTIONS "print_stacktrace=1:halt_on_error=1:abort_on_error=1"
    CACHE STRING "UBSAN_OPTIONS of the tests of a sanitizer build")
  set(VELMORA_TEST_ENVIRONMENT
    "LD_PRELOAD=${VELMORA_SANITIZER_PRELOAD}"
    "ASAN_OPTIONS=${VELMORA_ASAN_OPTIONS}"
    "UBSAN_OPTIONS=${VELMORA_UBSAN_OPTIONS}")
  message(STATUS "velmora: sanitizer runtimes ${VELMORA_SANITIZER_PRELOAD}")
endif()

# velmora_add_module(<name> SOURCES ... [LIBRARIES ...]) builds the extension
# module velmora.<name> into the package directory.
function(velmora_add_module name)
  cmake_parse_arguments(ARG "" "" "SOURCES;LIBRARIES" ${ARGN})
  add_library(${name} MODULE ${ARG_SOURCES})
  velmora_python_target(${name})
  if(ARG_LIBRARIES)
    target_link_libraries(${name} PRIVATE ${ARG_LIBRARIES})
  endif()
  # MinGW's runtime libraries linked in (libstdc++, libgcc, libwinpthread):
  # the module needs no DLL besides the interpreter's, the system's and the C
  # runtime.
  if(MINGW)
    target_link_options(${name} PRIVATE -static)
  endif()
  if(WIN32)
    velmora_windows_module(${name} "${name}${VELMORA_MODULE_SUFFIX}")
  endif()
  set_target_properties(${name} PROPERTIES
    PREFIX ""
    SUFFIX "${VELMORA_MODULE_SUFFIX}"
    LIBRARY_OUTPUT_DIRECTORY "${VELMORA_PACKAGE_DIR}"
    RUNTIME_OUTPUT_DIRECTORY "${VELMORA_PACKAGE_DIR}")
  foreach(config IN ITEMS DEBUG RELEASE RELWITHDEBINFO MINSIZEREL)
    set_target_properties(${name} PROPERTIES
      LIBRARY_OUTPUT_DIRECTORY_${config} "${VELMORA_PACKAGE_DIR}"
      RUNTIME_OUTPUT_DIRECTORY_${config} "${VELMORA_PACKAGE_DIR}")
  endforeach()
endfunction()

# The form of an absolute path that the tests' interpreter takes: under Wine
# a Windows path, on the Z: drive that a new prefix maps to the root.
function(velmora_test_path out path)
  if(CMAKE_CROSSCOMPILING AND WIN32)
    string(REPLACE "/" "\\" path "Z:${path}")
  endif()
  set(${out} "${path}" PARENT_SCOPE)
endfunction()

# velmora_add_test(<file.py> [LABELS ...]) runs one unittest suite with the
# configured interpreter against the package in the build tree; a cross
# build runs the interpreter through CMAKE_CROSSCOMPILING_EMULATOR.
function(velmora_add_test file)
  cmake_parse_arguments(ARG "" "TIMEOUT" "LABELS" ${ARGN})
  get_filename_component(test_name "${file}" NAME_WE)
  set(launcher "")
  if(CMAKE_CROSSCOMPILING)
    set(launcher ${CMAKE_CROSSCOMPILING_EMULATOR})
  endif()
  velmora_test_path(script "${CMAKE_CURRENT_SOURCE_DIR}/${file}")
  velmora_test_path(package_root "${CMAKE_BINARY_DIR}")
  velmora_test_path(support_root "${CMAKE_CURRENT_SOURCE_DIR}")
  add_test(NAME ${test_name}
    COMMAND ${launcher} "${Python2_EXECUTABLE}" -B "${script}"
    WORKING_DIRECTORY "${CMAKE_CURRENT_SOURCE_DIR}")
  set(env "PYTHONPATH=${package_root}${VELMORA_PATH_SEP}${support_root}"
          "PYTHONDONTWRITEBYTECODE=1")
  if(CMAKE_CROSSCOMPILING AND VELMORA_WINE_PREFIX)
    list(APPEND env "WINEPREFIX=${VELMORA_WINE_PREFIX}")
  endif()
  # The example's Linux programs cannot be started from a Windows
  # interpreter: its suite leaves them out when they are missing.
  if(CMAKE_CROSSCOMPILING)
    list(APPEND env "VELMORA_ALLOW_MISSING_TOOLS=1")
  endif()
  if(VELMORA_TEST_ENVIRONMENT)
    list(APPEND env ${VELMORA_TEST_ENVIRONMENT})
  endif()
  set_tests_properties(${test_name} PROPERTIES ENVIRONMENT "${env}")
  if(ARG_TIMEOUT)
    set_tests_properties(${test_name} PROPERTIES TIMEOUT ${ARG_TIMEOUT})
  else()
    set_tests_properties(${test_name} PROPERTIES TIMEOUT 600)
  endif()
  if(ARG_LABELS)
    set_tests_properties(${test_name} PROPERTIES LABELS "${ARG_LABELS}")
  endif()
endfunction()

if(WIN32)
  set(VELMORA_PATH_SEP "\\;")
else()
  set(VELMORA_PATH_SEP ":")
endif()

# What `cmake --install` puts under the prefix: the package with our two
# modules, and on Windows their PDBs. The stand-in velmora.pattern_tree stays
# in the build tree: the host application brings the real one.
function(velmora_install_module name)
  install(TARGETS ${name} LIBRARY DESTINATION velmora RUNTIME DESTINATION velmora)
  if(VELMORA_WINDOWS_PDB)
    install(FILES "${VELMORA_PACKAGE_DIR}/${name}${_velmora_debug_tag}.pdb" DESTINATION velmora)
  endif()
endfunction()
install(FILES "${VELMORA_PACKAGE_DIR}/__init__.py" DESTINATION velmora)
