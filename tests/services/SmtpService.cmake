# A real SMTP server (aiosmtpd) on loopback for the whole test run, as a CTest
# fixture. A test that mails calls zelvano_requires_smtp(<test> ...) after
# add_test; it then gets in its environment:
#   ZELVANO_SMTP_HOST                 127.0.0.1
#   ZELVANO_SMTP_PORT_PLAIN           plain, AUTH PLAIN/LOGIN offered on plain text
#   ZELVANO_SMTP_PORT_STARTTLS        STARTTLS required before mail
#   ZELVANO_SMTP_PORT_TLS             implicit TLS
#   ZELVANO_SMTP_PORT_WRONGNAME       implicit TLS, certificate for mail.invalid
#   ZELVANO_SMTP_PORT_LOGINONLY       STARTTLS, AUTH LOGIN only
#   ZELVANO_SMTP_PORT_HELOONLY        plain, refuses EHLO
#   ZELVANO_SMTP_TEST_CA              the run's certificate authority (PEM); a
#                                     test trusts it explicitly, e.g. through
#                                     ZELVANO_SMTP_CA_FILE for the product code
#   ZELVANO_SMTP_USER, ZELVANO_SMTP_PASSWORD   the one login the server accepts
#   ZELVANO_SMTP_OUTPUT               folder with connections/ and messages/
# (format of those files: tests/services/smtp_server.py).
include_guard(GLOBAL)

if(NOT DEFINED ZELVANO_SERVICES_DIR)
  set(ZELVANO_SERVICES_DIR ${CMAKE_BINARY_DIR}/services)
endif()
# Below the kernel's range of ephemeral ports (32768-60999), so that no outgoing
# connection of the run can hold one of them when the server starts.
set(ZELVANO_SMTP_BASE_PORT 25520 CACHE STRING "First of the six ports of the test SMTP server")
set(ZELVANO_SMTP_DIR ${ZELVANO_SERVICES_DIR}/smtp)
set(ZELVANO_SMTP_SCRIPT ${CMAKE_CURRENT_LIST_DIR}/smtp_server.py)

math(EXPR _p1 "${ZELVANO_SMTP_BASE_PORT} + 1")
math(EXPR _p2 "${ZELVANO_SMTP_BASE_PORT} + 2")
math(EXPR _p3 "${ZELVANO_SMTP_BASE_PORT} + 3")
math(EXPR _p4 "${ZELVANO_SMTP_BASE_PORT} + 4")
math(EXPR _p5 "${ZELVANO_SMTP_BASE_PORT} + 5")
set(ZELVANO_SMTP_ENV
  ZELVANO_SMTP_HOST=127.0.0.1
  ZELVANO_SMTP_PORT_PLAIN=${ZELVANO_SMTP_BASE_PORT}
  ZELVANO_SMTP_PORT_STARTTLS=${_p1}
  ZELVANO_SMTP_PORT_TLS=${_p2}
  ZELVANO_SMTP_PORT_WRONGNAME=${_p3}
  ZELVANO_SMTP_PORT_LOGINONLY=${_p4}
  ZELVANO_SMTP_PORT_HELOONLY=${_p5}
  ZELVANO_SMTP_TEST_CA=${ZELVANO_SMTP_DIR}/tls/ca.pem
  ZELVANO_SMTP_USER=buzon.prueba@zelvano.test
  ZELVANO_SMTP_PASSWORD=clave-de-prueba
  ZELVANO_SMTP_OUTPUT=${ZELVANO_SMTP_DIR}
  # Cached: the guard above skips this file for a second includer, which must
  # still see the environment when it calls zelvano_requires_smtp.
  CACHE INTERNAL "Environment of the tests that use the SMTP server")

add_test(NAME service.smtp.start
  COMMAND /usr/bin/python3 ${ZELVANO_SMTP_SCRIPT} start ${ZELVANO_SMTP_DIR} ${ZELVANO_SMTP_BASE_PORT}
          buzon.prueba@zelvano.test clave-de-prueba)
add_test(NAME service.smtp.stop
  COMMAND /usr/bin/python3 ${ZELVANO_SMTP_SCRIPT} stop ${ZELVANO_SMTP_DIR})
set_tests_properties(service.smtp.start PROPERTIES FIXTURES_SETUP smtp)
set_tests_properties(service.smtp.stop PROPERTIES FIXTURES_CLEANUP smtp)
zelvano_integration_test(service.smtp.start service.smtp.stop)

function(zelvano_requires_smtp)
  zelvano_integration_test(${ARGN})
  foreach(t ${ARGN})
    set_property(TEST ${t} APPEND PROPERTY FIXTURES_REQUIRED smtp)
    set_property(TEST ${t} APPEND PROPERTY ENVIRONMENT ${ZELVANO_SMTP_ENV})
  endforeach()
endfunction()
