# Fails when MODULE runs code of its own while it is loaded: every static
# object of the module is constant-initialised (its texts are constexpr), so
# no translation unit leaves a dynamic initialiser (_GLOBAL__sub_I_<file>).
# The sanitizers' own initialisers carry a priority number and do not count.
execute_process(COMMAND ${NM} ${MODULE} OUTPUT_VARIABLE out RESULT_VARIABLE rc)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "nm failed on ${MODULE}")
endif()
string(REGEX MATCHALL "_GLOBAL__sub_I_[^0-9\n][^\n]*" initialisers "${out}")
if(initialisers)
  message(FATAL_ERROR "initialised at load time: ${initialisers}")
endif()
message(STATUS "${MODULE} has no load-time initialisers")
