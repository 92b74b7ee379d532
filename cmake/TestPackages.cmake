# The tests need the Debian packages that scripts/test installs (its --list
# prints them). Configuring the tests without one of them stops here, naming
# what is missing, rather than somewhere in the tests' folders.
execute_process(COMMAND ${PROJECT_SOURCE_DIR}/scripts/test --list
  OUTPUT_VARIABLE zelvano_test_packages RESULT_VARIABLE status OUTPUT_STRIP_TRAILING_WHITESPACE)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "scripts/test --list failed: the tests' packages are unknown")
endif()
string(REPLACE "\n" ";" zelvano_test_packages "${zelvano_test_packages}")

find_program(DPKG_QUERY_PROGRAM dpkg-query)
if(DPKG_QUERY_PROGRAM)
  set(missing)
  foreach(package IN LISTS zelvano_test_packages)
    execute_process(COMMAND ${DPKG_QUERY_PROGRAM} -W -f=\${Status} ${package}
      OUTPUT_VARIABLE state ERROR_QUIET)
    if(NOT state STREQUAL "install ok installed")
      list(APPEND missing ${package})
    endif()
  endforeach()
  if(missing)
    list(JOIN missing " " missing)
    list(JOIN zelvano_test_packages " " all)
    message(FATAL_ERROR "The tests need packages that are not installed: ${missing}\n"
      "scripts/test installs the tests' packages (scripts/test --list prints them: ${all}); "
      "-DBUILD_TESTING=OFF builds the product without its tests.")
  endif()
endif()
