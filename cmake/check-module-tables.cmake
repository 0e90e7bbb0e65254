# cmake -DOBJDUMP=<objdump> -DMODULE=<file.pyd> -DENTRY=<init name> -DPYTHON_DLL=<python27.dll>
#       -P check-module-tables.cmake
#
# Reads the import and export tables of a Windows extension module with
# `objdump -p` and checks what the interpreter and the users' application
# rely on: the module exports its initialisation entry and nothing else, and
# it imports from the interpreter's DLL, KERNEL32.dll and one C runtime only
# (no DLL of the compiler's own, such as libstdc++ or libwinpthread, which
# the user would not have).

foreach(variable IN ITEMS OBJDUMP MODULE ENTRY PYTHON_DLL)
  if(NOT ${variable})
    message(FATAL_ERROR "check-module-tables: -D${variable}=... is missing")
  endif()
endforeach()

execute_process(COMMAND "${OBJDUMP}" -p "${MODULE}"
  OUTPUT_VARIABLE dump ERROR_VARIABLE errors RESULT_VARIABLE status)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "${OBJDUMP} -p ${MODULE} failed: ${errors}")
endif()

string(REGEX MATCHALL "DLL Name: [^\r\n]+" import_lines "${dump}")
set(imports "")
foreach(line IN LISTS import_lines)
  string(REGEX REPLACE "^DLL Name: *" "" name "${line}")
  string(STRIP "${name}" name)
  list(APPEND imports "${name}")
endforeach()

# The names after the export table's "[Ordinal/Name Pointer] Table" heading.
set(exports "")
string(FIND "${dump}" "[Ordinal/Name Pointer] Table" at)
if(NOT at EQUAL -1)
  string(SUBSTRING "${dump}" ${at} -1 table)
  string(REGEX REPLACE "\n[ \t]*\n.*" "" table "${table}")
  string(REGEX MATCHALL "\\[ *[0-9]+\\] [^\r\n]+" export_lines "${table}")
  foreach(line IN LISTS export_lines)
    string(REGEX REPLACE "^\\[ *[0-9]+\\] " "" name "${line}")
    string(STRIP "${name}" name)
    list(APPEND exports "${name}")
  endforeach()
endif()

set(problems "")
if(NOT exports STREQUAL ENTRY)
  list(APPEND problems "exports '${exports}', not only '${ENTRY}'")
endif()
string(TOLOWER "${PYTHON_DLL}" python_dll)
# A C runtime is one DLL (msvcrt.dll, msvcr90.dll, ...), or the universal
# one, whose parts come from the api-ms-win-crt-*.dll sets.
set(runtimes "")
set(has_python OFF)
foreach(name IN LISTS imports)
  string(TOLOWER "${name}" lower)
  if(lower STREQUAL python_dll)
    set(has_python ON)
  elseif(lower STREQUAL "kernel32.dll")
  elseif(lower MATCHES "^(msvcrt|msvcr[0-9]+d?|ucrtbased?)\\.dll$")
    list(APPEND runtimes "${lower}")
  elseif(lower MATCHES "^api-ms-win-crt-[a-z0-9-]+\\.dll$")
    list(APPEND runtimes "ucrt")
  else()
    list(APPEND problems "imports ${name}")
  endif()
endforeach()
if(NOT has_python)
  list(APPEND problems "does not import ${PYTHON_DLL}")
endif()
list(REMOVE_DUPLICATES runtimes)
list(LENGTH runtimes runtime_count)
if(runtime_count GREATER 1)
  list(APPEND problems "imports more than one C runtime (${runtimes})")
endif()

list(JOIN imports ", " import_text)
if(problems)
  list(JOIN problems "; " problem_text)
  message(FATAL_ERROR "${MODULE}: ${problem_text} (imports: ${import_text})")
endif()
message(STATUS "${MODULE}: exports ${ENTRY}; imports ${import_text}")
