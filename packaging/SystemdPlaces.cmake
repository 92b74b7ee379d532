# Where an installed system unit and its settings go for the prefix being
# installed to, which cmake --install --prefix may choose anew: sysconfdir is
# /etc for the /usr prefix and below the prefix for any other; unitdir is
# ZELVANO_SYSTEMD_UNITDIR when chosen, else systemd's own folder
# (ZELVANO_SYSTEMD_PKG_UNITDIR, its pkg-config variable) for the /usr prefix,
# else below the prefix. Included at install time by the units' install scripts.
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
