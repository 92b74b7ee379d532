# Compares the defined dynamic symbols of MODULE (nm -D --defined-only) with
# the twelve exports of the module.
set(expected
  CambiarAltura CambiarTamano CambiarTamanoW VOpLoadDll VOpLoadDllW VOpUnLoadDll
  getServerGuidNet getServerGuidNetW getServerNameNet getServerNameNetW
  getServerPublicT getServerPublicTW)
execute_process(COMMAND ${NM} -D --defined-only ${MODULE}
  OUTPUT_VARIABLE out RESULT_VARIABLE rc)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "nm failed on ${MODULE}")
endif()
string(REGEX MATCHALL "[^\n]+" lines "${out}")
set(names)
foreach(line IN LISTS lines)
  string(REGEX REPLACE "^.* " "" name "${line}")
  list(APPEND names ${name})
endforeach()
list(SORT names)
list(SORT expected)
if(NOT names STREQUAL expected)
  message(FATAL_ERROR "exported: ${names}\nexpected: ${expected}")
endif()
message(STATUS "the module exports exactly: ${names}")
