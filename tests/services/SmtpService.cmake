# A real SMTP server (aiosmtpd) on loopback for each test that mails, on free
# ports and with a folder of its own, so that the test reads only its own
# sessions and runs beside any other (zelvano_add_test's SERVICES smtp puts
# zelvano_smtp_command's command line before the test's); the test then gets
# in its environment:
#   ZELVANO_SMTP_HOST                 127.0.0.1
#   ZELVANO_SMTP_PORT_PLAIN           plain, AUTH PLAIN/LOGIN offered on plain text
#   ZELVANO_SMTP_PORT_STARTTLS        STARTTLS required before mail
#   ZELVANO_SMTP_PORT_TLS             implicit TLS
#   ZELVANO_SMTP_PORT_WRONGNAME       implicit TLS, certificate for mail.invalid
#   ZELVANO_SMTP_PORT_LOGINONLY       STARTTLS, AUTH LOGIN only
#   ZELVANO_SMTP_PORT_HELOONLY        plain, refuses EHLO
#   ZELVANO_SMTP_REMOTE_HOST          the machine's first global IPv4 address, on
#                                     which the three below listen; empty when
#                                     there is none (those tests skip then)
#   ZELVANO_SMTP_PORT_REMOTEPLAIN     plain, AUTH offered on plain text
#   ZELVANO_SMTP_PORT_REMOTESTARTTLS  STARTTLS offered, not required; AUTH also on plain
#   ZELVANO_SMTP_PORT_REMOTEUNTRUSTED the same with a self-signed certificate
#   ZELVANO_SMTP_TEST_CA              the server's certificate authority (PEM); a
#                                     test trusts it explicitly, e.g. through
#                                     ZELVANO_SMTP_CA_FILE for the product code
#   ZELVANO_SMTP_USER, ZELVANO_SMTP_PASSWORD   the one login the server accepts
#   ZELVANO_SMTP_OUTPUT               folder with connections/ and messages/
#   ZELVANO_SMTP_SCRIPT               the fixture's script, whose stop and start
#                                     commands end the server and start it again
# (format of those files: tests/services/smtp_server.py).
include_guard(GLOBAL)

if(NOT DEFINED ZELVANO_SERVICES_DIR)
  set(ZELVANO_SERVICES_DIR ${CMAKE_BINARY_DIR}/services)
endif()
set(ZELVANO_SMTP_SCRIPT ${CMAKE_CURRENT_LIST_DIR}/smtp_server.py
  CACHE INTERNAL "The test SMTP server")

# The command line that runs the test name's program (appended to it) with the
# server: into out_var.
function(zelvano_smtp_command out_var name)
  set(${out_var} /usr/bin/python3 ${ZELVANO_SMTP_SCRIPT} run ${ZELVANO_SERVICES_DIR}/smtp/${name}
      buzon.prueba@zelvano.test clave-de-prueba PARENT_SCOPE)
endfunction()
