# Installs the document service's unit and settings for the prefix being
# installed to (SystemdPlaces.cmake): the settings and the request log's
# rotation rule in its sysconfdir, the unit in its unitdir; its ExecStart=
# names the installed program and settings. Run at install time (install(CODE)) with
#   ZELVANO_UNIT_TEMPLATE  ZELVANO_UNIT_STAGING  ZELVANO_DOCSERVICE_CONF  ZELVANO_DOCSERVICE_LOGROTATE
#   ZELVANO_INSTALL_BINDIR  ZELVANO_SYSTEMD_UNITDIR  ZELVANO_SYSTEMD_PKG_UNITDIR
include(${CMAKE_CURRENT_LIST_DIR}/SystemdPlaces.cmake)

set(ZELVANO_DOCSERVICE_PROGRAM ${CMAKE_INSTALL_PREFIX}/${ZELVANO_INSTALL_BINDIR}/zelvano-docservice)
set(ZELVANO_DOCSERVICE_CONFIG ${sysconfdir}/zelvano/docservice.conf)
zelvano_install_unit(${ZELVANO_UNIT_TEMPLATE} zelvano-docservice.service)
file(INSTALL DESTINATION ${sysconfdir}/zelvano TYPE FILE FILES ${ZELVANO_DOCSERVICE_CONF})
file(INSTALL DESTINATION ${sysconfdir}/logrotate.d TYPE FILE FILES ${ZELVANO_DOCSERVICE_LOGROTATE}
     RENAME zelvano-docservice)
