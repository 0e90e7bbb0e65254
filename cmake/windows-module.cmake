# What a Windows module carries besides its code (cmake/velmora.cmake
# includes this for Windows builds):
#
# - A version resource (VERSIONINFO, cmake/version.rc.in) with the project's
#   version, as Explorer's properties and GetFileVersionInfo read it.
# - With clang and lld (cmake/mingw-w64-x86_64.cmake): CodeView debug
#   information, linked into <module>.pdb beside <module>.pyd (database.pdb,
#   database_d.pdb), which the Windows debuggers read. The module names only
#   the PDB's file name, so a debugger finds it beside the module or on its
#   symbol path.
# - The same bytes, module and PDB, from every build of the same sources,
#   wherever the source, the build tree and the interpreter are:
#   * those three directories are written into the debug information under
#     fixed names: /velmora (the source tree), /velmora/build (the build
#     tree) and /python27 (the interpreter's directory, whose headers are
#     compiled in);
#   * the linker's inputs are named relative to the build tree (the
#     interpreter's import library is linked from a copy there), the
#     directory it records as its own is given the fixed name too, and its
#     command line has no LIBRARY_PATH (cmake/mingw-w64-x86_64.cmake);
#   * -Brepro: the module's time stamp and the PDB's signature, which the
#     module carries to find its PDB, are hashes of their contents;
#   * the code is generated at link time: clang 14 writes its command line,
#     paths and all, into the CodeView of the code it generates itself, and
#     lld writes none. So a build without link-time optimisation (the Debug
#     build type) depends on where it is;
#   * link-time optimisation is the full one (cmake/velmora.cmake): the thin
#     one names the functions it moves between modules after a hash of the
#     module that includes the source file's path.

if(CMAKE_CXX_COMPILER_ID STREQUAL "Clang")
  set(VELMORA_WINDOWS_PDB ON)
else()
  set(VELMORA_WINDOWS_PDB OFF)
endif()

set(VELMORA_DEBUG_BUILD_DIR ${VELMORA_DEBUG_SOURCE_DIR}/build)
set(VELMORA_DEBUG_PYTHON_DIR /python27)

# FILEVERSION and PRODUCTVERSION have four numbers; the missing ones are 0.
set(VELMORA_VERSION_NUMBERS "")
foreach(part IN ITEMS MAJOR MINOR PATCH TWEAK)
  if("${PROJECT_VERSION_${part}}" STREQUAL "")
    list(APPEND VELMORA_VERSION_NUMBERS 0)
  else()
    list(APPEND VELMORA_VERSION_NUMBERS ${PROJECT_VERSION_${part}})
  endif()
endforeach()
list(JOIN VELMORA_VERSION_NUMBERS "," VELMORA_VERSION_NUMBERS)

# Compile options of everything linked into a module.
function(velmora_windows_compile_options target)
  if(NOT VELMORA_WINDOWS_PDB)
    return()
  endif()
  set(maps "${PROJECT_SOURCE_DIR}=${VELMORA_DEBUG_SOURCE_DIR}"
           "${PROJECT_BINARY_DIR}=${VELMORA_DEBUG_BUILD_DIR}")
  if(VELMORA_WINDOWS_PYTHON)
    list(APPEND maps "${VELMORA_WINDOWS_PYTHON}=${VELMORA_DEBUG_PYTHON_DIR}")
  endif()
  list(TRANSFORM maps PREPEND "-ffile-prefix-map=")
  target_compile_options(${target} PRIVATE -g -gcodeview ${maps})
endfunction()

# The version resource and the PDB of module <name>, whose file is <file>.
function(velmora_windows_module name file)
  set(VELMORA_RC_NAME "${name}")
  set(VELMORA_RC_FILE "${file}")
  if(VELMORA_PY_DEBUG)
    set(VELMORA_RC_DESCRIPTION
      "velmora.${name} for the debug interpreter of CPython 2.7 (python_d.exe, 64-bit)")
  else()
    set(VELMORA_RC_DESCRIPTION "velmora.${name} for CPython 2.7 (64-bit)")
  endif()
  configure_file("${PROJECT_SOURCE_DIR}/cmake/version.rc.in"
    "${CMAKE_CURRENT_BINARY_DIR}/${name}_version.rc" @ONLY)
  target_sources(${name} PRIVATE "${CMAKE_CURRENT_BINARY_DIR}/${name}_version.rc")

  if(NOT VELMORA_WINDOWS_PDB)
    return()
  endif()
  # The linker runs in the target's directory (in the build tree's with
  # Ninja); it writes the PDB beside the module (--pdb= without a name).
  if(CMAKE_GENERATOR MATCHES "Ninja")
    set(link_dir "")
  else()
    file(RELATIVE_PATH link_dir "${PROJECT_BINARY_DIR}" "${CMAKE_CURRENT_BINARY_DIR}")
    set(link_dir "/${link_dir}")
  endif()
  target_link_options(${name} PRIVATE -Wl,--pdb= -Wl,--Xlink=-Brepro
    -Wl,--Xlink=-pdbaltpath:%_PDB%
    "-Wl,--Xlink=-pdbsourcepath:${VELMORA_DEBUG_BUILD_DIR}${link_dir}")
  # lld keeps the DWARF of GCC's libraries (libstdc++, libgcc) in the module
  # beside the PDB; the Windows debuggers do not read it.
  add_custom_command(TARGET ${name} POST_BUILD
    COMMAND "${CMAKE_OBJCOPY}" --strip-debug "$<TARGET_FILE:${name}>" VERBATIM)
endfunction()
