# Fails when PROGRAM, or a library it loads, is a widget library: Qt Widgets,
# Qt Gui, Qt PDF, Qt Charts, or the framework's widget layer (VelborCore, VelborForms).
execute_process(COMMAND ${LDD} ${PROGRAM} OUTPUT_VARIABLE out RESULT_VARIABLE rc)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "ldd failed on ${PROGRAM}")
endif()
string(REGEX MATCHALL "lib(Qt6Widgets|Qt6Gui|Qt6Pdf|Qt6Charts|VelborCore|VelborForms)\\.so[.0-9]*" found "${out}")
if(found)
  list(REMOVE_DUPLICATES found)
  message(FATAL_ERROR "${PROGRAM} loads ${found}")
endif()
message(STATUS "${PROGRAM} loads no widget library")
