# Installs the reminders' unit and timer for the prefix being installed to
# (SystemdPlaces.cmake): both in its unitdir, the unit's ExecStart= naming the
# installed program and its EnvironmentFile= default/zelvano-recordatorios
# in its sysconfdir. Nothing enables the timer. Run at install time
# (install(CODE)) with
#   ZELVANO_REMINDERS_UNIT_TEMPLATE  ZELVANO_UNIT_STAGING  ZELVANO_REMINDERS_TIMER
#   ZELVANO_INSTALL_BINDIR  ZELVANO_SYSTEMD_UNITDIR  ZELVANO_SYSTEMD_PKG_UNITDIR
include(${CMAKE_CURRENT_LIST_DIR}/SystemdPlaces.cmake)

set(ZELVANO_RECORDATORIOS_PROGRAM ${CMAKE_INSTALL_PREFIX}/${ZELVANO_INSTALL_BINDIR}/zelvano-recordatorios)
set(ZELVANO_RECORDATORIOS_ENVIRONMENT ${sysconfdir}/default/zelvano-recordatorios)
zelvano_install_unit(${ZELVANO_REMINDERS_UNIT_TEMPLATE} zelvano-recordatorios.service)
file(INSTALL DESTINATION ${unitdir} TYPE FILE FILES ${ZELVANO_REMINDERS_TIMER})
