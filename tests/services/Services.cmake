# Real services started for the test run as CTest fixtures. A test that needs
# one adds it to its FIXTURES_REQUIRED and reads where it listens from the
# environment given here (zelvano_add_test's SERVICES postgres and
# postgres-fault). The fixtures' own start and stop are of the integration
# tier.

set(ZELVANO_SERVICES_DIR ${CMAKE_BINARY_DIR}/services)

# PostgreSQL 15: a throw-away cluster on loopback for the whole run, with a
# database of its own for each test, which the test may load again at will
# beside the others. Below the ephemeral range for the same reason as the SMTP
# server's ports.
set(ZELVANO_PG_PORT 25432 CACHE STRING "Port of the test PostgreSQL server")
set(ZELVANO_PG_ENV
  ZELVANO_PG_HOST=127.0.0.1
  ZELVANO_PG_PORT=${ZELVANO_PG_PORT}
  ZELVANO_PG_USER=zelvano_test
  ZELVANO_PG_PASSWORD=zelvano_pw)

# Adds the PostgreSQL fixture and its environment to the given tests; each
# gets ZELVANO_PG_DATABASE, its own database, made when the cluster starts.
function(zelvano_requires_postgres)
  foreach(t ${ARGN})
    string(TOLOWER "zelvano_${t}" database)
    string(REGEX REPLACE "[^a-z0-9_]" "_" database ${database})
    set_property(GLOBAL APPEND PROPERTY ZELVANO_PG_DATABASES ${database})
    set_property(TEST ${t} APPEND PROPERTY FIXTURES_REQUIRED postgres)
    set_property(TEST ${t} APPEND PROPERTY ENVIRONMENT ${ZELVANO_PG_ENV} ZELVANO_PG_DATABASE=${database})
  endforeach()
endfunction()

# The cluster's start and stop, added once every folder has named its tests'
# databases.
function(zelvano_add_postgres_service)
  get_property(databases GLOBAL PROPERTY ZELVANO_PG_DATABASES)
  add_test(NAME service.postgres.start
    COMMAND ${CMAKE_CURRENT_FUNCTION_LIST_DIR}/postgres.sh start ${ZELVANO_SERVICES_DIR}/postgres ${ZELVANO_PG_PORT}
            ${databases})
  add_test(NAME service.postgres.stop
    COMMAND ${CMAKE_CURRENT_FUNCTION_LIST_DIR}/postgres.sh stop ${ZELVANO_SERVICES_DIR}/postgres)
  set_tests_properties(service.postgres.start PROPERTIES FIXTURES_SETUP postgres)
  set_tests_properties(service.postgres.stop PROPERTIES FIXTURES_CLEANUP postgres)
  set_tests_properties(service.postgres.start service.postgres.stop PROPERTIES LABELS integration)
endfunction()
cmake_language(DEFER CALL zelvano_add_postgres_service)

# A second PostgreSQL cluster, on a free port, for the tests that take the
# server away (postgres.sh crash) and bring it back (resume) while the module
# runs: they own it one at a time and never disturb the shared one.
set(ZELVANO_PG_FAULT_DIR ${ZELVANO_SERVICES_DIR}/postgres-fault)
add_test(NAME service.postgres-fault.start
  COMMAND ${CMAKE_CURRENT_LIST_DIR}/postgres.sh start ${ZELVANO_PG_FAULT_DIR} 0)
add_test(NAME service.postgres-fault.stop
  COMMAND ${CMAKE_CURRENT_LIST_DIR}/postgres.sh stop ${ZELVANO_PG_FAULT_DIR})
set_tests_properties(service.postgres-fault.start PROPERTIES FIXTURES_SETUP postgres-fault)
set_tests_properties(service.postgres-fault.stop PROPERTIES FIXTURES_CLEANUP postgres-fault)
set_tests_properties(service.postgres-fault.start service.postgres-fault.stop PROPERTIES LABELS integration)

# The test gets the ZELVANO_PG_* of that cluster, its port in the file named by
# ZELVANO_PG_PORT_FILE (known once it listens), and, to crash and resume it,
#   ZELVANO_PG_CONTROL   "postgres.sh DIR" (the script and the cluster's folder)
function(zelvano_requires_postgres_fault)
  foreach(t ${ARGN})
    set_property(TEST ${t} APPEND PROPERTY FIXTURES_REQUIRED postgres-fault)
    set_property(TEST ${t} APPEND PROPERTY RESOURCE_LOCK postgres-fault)
    set_property(TEST ${t} APPEND PROPERTY ENVIRONMENT
      ZELVANO_PG_HOST=127.0.0.1
      ZELVANO_PG_PORT_FILE=${ZELVANO_PG_FAULT_DIR}/port
      ZELVANO_PG_DATABASE=zelvano_test
      ZELVANO_PG_USER=zelvano_test
      ZELVANO_PG_PASSWORD=zelvano_pw
      "ZELVANO_PG_CONTROL=${CMAKE_CURRENT_FUNCTION_LIST_DIR}/postgres.sh ${ZELVANO_PG_FAULT_DIR}")
  endforeach()
endfunction()
