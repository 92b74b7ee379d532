# The document service a test runs with, and the PAM set-up (pam_wrapper
# with pam_matrix, nothing in /etc) that its filing check and the logon tests
# use; zelvano_add_test's SERVICES pam and docservice:
#   zelvano_requires_pam(test...)         the test's processes that call PAM run under
#                                         pam_wrapper: a test binary that links
#                                         zelvano_test_pam_logon, and the programs it starts
#                                         through RunUnderPamWrapper (tests/support/PamProgram.h)
#   zelvano_docservice_command(out_var name)  the command line that runs test name's
#     command (appended to it) with a service of its own;
#   zelvano_requires_docservice(name)     the test then gets
#     ZELVANO_DOCSERVICE_URL_FILE       file holding the service URL (a free port,
#                                       so known only once it listens)
#     ZELVANO_DOCSERVICE_STORE          its store folder (uploads; filings in "integracion")
#     ZELVANO_DOCSERVICE_INTEGRATION    the filings folder
#     ZELVANO_DOCSERVICE_REQUEST_LOG    the requests it received, one JSON object a line
#     ZELVANO_DOCSERVICE_PROGRAM        zelvano-docservice, for "put"
#     ZELVANO_DOCSERVICE_MAX_BYTES      its size limit
#     ZELVANO_TEST_WINDOWS_USER/PASSWORD  a domain user the PAM set-up accepts
#     ZELVANO_DOCSERVICE_ACCOUNT_FILE   the host's service account (usuario:clave, mode
#                                       600), for CREDENCIALES of Textos.ini [DOCUMENTOS]
#     ZELVANO_DOCSERVICE_ACCOUNT_USER/PASSWORD  that account
#   and the PAM set-up of zelvano_requires_pam.
#
# Included once for the whole build (the PAM set-up is written once); what the
# functions read is kept in the cache so that they work from any folder.
include_guard(GLOBAL)
if(NOT DEFINED ZELVANO_SERVICES_DIR)
  set(ZELVANO_SERVICES_DIR ${CMAKE_BINARY_DIR}/services)
endif()

include(${PROJECT_SOURCE_DIR}/cmake/PamWrapper.cmake)

set(ZELVANO_PAM_DIR ${CMAKE_BINARY_DIR}/services/pam)
set(ZELVANO_TEST_WINDOWS_USER jperez CACHE INTERNAL "Domain user the PAM set-up accepts")
set(ZELVANO_TEST_WINDOWS_PASSWORD "s3cret" CACHE INTERNAL "His password (a test value)")
set(ZELVANO_DOCSERVICE_ACCOUNT_USER zelvano-docs CACHE INTERNAL "The host's account on the document service")
set(ZELVANO_DOCSERVICE_ACCOUNT_PASSWORD "cuenta-de-servicio" CACHE INTERNAL "Its password (a test value)")
set(ZELVANO_DOCSERVICE_ACCOUNT_FILE ${ZELVANO_PAM_DIR}/cuenta-docservicio CACHE INTERNAL "Its credentials file")
file(WRITE ${ZELVANO_DOCSERVICE_ACCOUNT_FILE}
  "${ZELVANO_DOCSERVICE_ACCOUNT_USER}:${ZELVANO_DOCSERVICE_ACCOUNT_PASSWORD}\n")
file(CHMOD ${ZELVANO_DOCSERVICE_ACCOUNT_FILE} PERMISSIONS OWNER_READ OWNER_WRITE)

# pam_matrix's passdb lines are user:password:service. jperez may use the
# zelvano service; mgomez exists but only for another service; zelvano-docs
# is the host's service account. All appear in the plain and the
# domain-qualified form, for either user format.
file(WRITE ${ZELVANO_PAM_DIR}/passdb
  "QUENDARIS\\${ZELVANO_TEST_WINDOWS_USER}:${ZELVANO_TEST_WINDOWS_PASSWORD}:zelvano\n"
  "${ZELVANO_TEST_WINDOWS_USER}:${ZELVANO_TEST_WINDOWS_PASSWORD}:zelvano\n"
  "QUENDARIS\\${ZELVANO_DOCSERVICE_ACCOUNT_USER}:${ZELVANO_DOCSERVICE_ACCOUNT_PASSWORD}:zelvano\n"
  "${ZELVANO_DOCSERVICE_ACCOUNT_USER}:${ZELVANO_DOCSERVICE_ACCOUNT_PASSWORD}:zelvano\n"
  "QUENDARIS\\mgomez:otra-clave:contabilidad\n"
  "mgomez:otra-clave:contabilidad\n")
function(zelvano_pam_service name passdb)
  set(module ${PAM_WRAPPER_MODULE_DIR}/pam_matrix.so)
  file(WRITE ${ZELVANO_PAM_DIR}/services/${name}
    "auth required ${module} passdb=${passdb}\naccount required ${module} passdb=${passdb}\n")
endfunction()
zelvano_pam_service(zelvano ${ZELVANO_PAM_DIR}/passdb)
zelvano_pam_service(other ${ZELVANO_PAM_DIR}/passdb)
zelvano_pam_service(zelvano_sinpassdb ${ZELVANO_PAM_DIR}/no-existe)

# pam_wrapper takes one of a few dozen folders /tmp/pam.X, shared by the whole
# machine, for each process it is loaded into, as long as that process lives;
# once they are all taken PAM falls back to the system's configuration. So the
# preload is no LD_PRELOAD of the test, which every wrapper and child of it
# would inherit: only what calls PAM loads it (see zelvano_requires_pam above).
# Two processes whose first PAM call comes at the same moment may take the
# same folder, and the first to end would remove it under the other, which
# then finds no configuration; kept folders are still taken back once their
# process is gone, by the next process that looks at them.
set(ZELVANO_PAM_ENV
  "ZELVANO_TEST_PAM_PRELOAD=${ZELVANO_PAM_PRELOAD}"
  PAM_WRAPPER=1
  PAM_WRAPPER_KEEP_DIR=1
  PAM_WRAPPER_SERVICE_DIR=${ZELVANO_PAM_DIR}/services
  ZELVANO_PAM_SERVICE=zelvano
  ${ZELVANO_PAM_EXTRA_ENV}
  CACHE INTERNAL "Environment of a test that runs under pam_wrapper")

function(zelvano_requires_pam)
  foreach(t ${ARGN})
    set_property(TEST ${t} APPEND PROPERTY ENVIRONMENT ${ZELVANO_PAM_ENV})
  endforeach()
endfunction()

set(ZELVANO_DOCSERVICE_MAX_BYTES 1048576 CACHE INTERNAL "Size limit of the tests' document services")

# A service of the test's own (its folder below services/docservice, a free
# port), so that it reads only its own requests and store; the test's command
# may be another wrapper's command line. The service runs only while the test
# does (docservice.sh run).
function(zelvano_docservice_command out_var name)
  set(${out_var} ${CMAKE_CURRENT_FUNCTION_LIST_DIR}/docservice.sh run ${ZELVANO_SERVICES_DIR}/docservice/${name}
      $<TARGET_FILE:zelvano-docservice> ${ZELVANO_DOCSERVICE_MAX_BYTES}
      "${ZELVANO_PAM_PRELOAD}" ${ZELVANO_PAM_DIR}/services ${ZELVANO_PAM_DEEPBIND} PARENT_SCOPE)
endfunction()

function(zelvano_requires_docservice name)
  set(dir ${ZELVANO_SERVICES_DIR}/docservice/${name})
  set_property(TEST ${name} APPEND PROPERTY ENVIRONMENT
    ZELVANO_DOCSERVICE_URL_FILE=${dir}/url
    ZELVANO_DOCSERVICE_STORE=${dir}/store
    ZELVANO_DOCSERVICE_INTEGRATION=${dir}/store/integracion
    ZELVANO_DOCSERVICE_REQUEST_LOG=${dir}/peticiones.jsonl
    ZELVANO_DOCSERVICE_PROGRAM=$<TARGET_FILE:zelvano-docservice>
    ZELVANO_DOCSERVICE_MAX_BYTES=${ZELVANO_DOCSERVICE_MAX_BYTES}
    ZELVANO_TEST_WINDOWS_USER=${ZELVANO_TEST_WINDOWS_USER}
    ZELVANO_TEST_WINDOWS_PASSWORD=${ZELVANO_TEST_WINDOWS_PASSWORD}
    ZELVANO_DOCSERVICE_ACCOUNT_FILE=${ZELVANO_DOCSERVICE_ACCOUNT_FILE}
    ZELVANO_DOCSERVICE_ACCOUNT_USER=${ZELVANO_DOCSERVICE_ACCOUNT_USER}
    ZELVANO_DOCSERVICE_ACCOUNT_PASSWORD=${ZELVANO_DOCSERVICE_ACCOUNT_PASSWORD})
  zelvano_requires_pam(${name})
endfunction()

add_test(NAME service.docservice.lifetime
  COMMAND ${CMAKE_CURRENT_LIST_DIR}/docservice_lifetime.sh ${ZELVANO_SERVICES_DIR}/docservice/lifetime
          $<TARGET_FILE:zelvano-docservice> ${ZELVANO_DOCSERVICE_MAX_BYTES}
          "${ZELVANO_PAM_PRELOAD}" ${ZELVANO_PAM_DIR}/services ${ZELVANO_PAM_DEEPBIND})
set_tests_properties(service.docservice.lifetime PROPERTIES LABELS integration)
