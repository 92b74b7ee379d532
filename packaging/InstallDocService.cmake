# Installs the document service's unit and settings for the prefix being
# installed to, which cmake --install --prefix may choose anew: the settings
# and the request log's rotation rule in /etc for the /usr prefix, below the prefix for any other; the unit in
# ZELVANO_SYSTEMD_UNITDIR when chosen, else in systemd's own folder
# (ZELVANO_SYSTEMD_PKG_UNITDIR, its pkg-config variable) for the /usr prefix,
# else below the prefix; its ExecStart= names the installed program and
# settings. Run at install time (install(CODE)) with
#   ZELVANO_UNIT_TEMPLATE  ZELVANO_UNIT_OUTPUT  ZELVANO_DOCSERVICE_CONF  ZELVANO_DOCSERVICE_LOGROTATE
#   ZELVANO_INSTALL_BINDIR  ZELVANO_SYSTEMD_UNITDIR  ZELVANO_SYSTEMD_PKG_UNITDIR
if(CMAKE_INSTALL_PREFIX STREQUAL "/usr")
  set(sysconfdir /etc)
  set(unitdir ${ZELVANO_SYSTEMD_PKG_UNITDIR})
else()
  set(sysconfdir ${CMAKE_INSTALL_PREFIX}/etc)
  set(unitdir)
endif()
if(ZELVANO_SYSTEMD_UNITDIR)
  set(unitdir ${ZELVANO_SYSTEMD_UNITDIR})
elseif(NOT unitdir)
  set(unitdir ${CMAKE_INSTALL_PREFIX}/lib/systemd/system)
endif()

set(ZELVANO_DOCSERVICE_PROGRAM ${CMAKE_INSTALL_PREFIX}/${ZELVANO_INSTALL_BINDIR}/zelvano-docservice)
set(ZELVANO_DOCSERVICE_CONFIG ${sysconfdir}/zelvano/docservice.conf)
configure_file(${ZELVANO_UNIT_TEMPLATE} ${ZELVANO_UNIT_OUTPUT} @ONLY)
file(INSTALL DESTINATION ${unitdir} TYPE FILE FILES ${ZELVANO_UNIT_OUTPUT})
file(INSTALL DESTINATION ${sysconfdir}/zelvano TYPE FILE FILES ${ZELVANO_DOCSERVICE_CONF})
file(INSTALL DESTINATION ${sysconfdir}/logrotate.d TYPE FILE FILES ${ZELVANO_DOCSERVICE_LOGROTATE}
     RENAME zelvano-docservice)
