# Where an installed system unit and its settings go for the prefix being
# installed to, which cmake --install --prefix may choose anew: sysconfdir is
# /etc for the /usr prefix and below the prefix for any other; unitdir is
# ZELVANO_SYSTEMD_UNITDIR when chosen, else systemd's own folder
# (ZELVANO_SYSTEMD_PKG_UNITDIR, its pkg-config variable) for the /usr prefix,
# else below the prefix. Included at install time by the units' install scripts,
# with ZELVANO_UNIT_STAGING the build tree's folder where units are configured.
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

# Configures the unit TEMPLATE for this install and installs it in unitdir as
# NAME. Each destination configures in a folder of its own, removed after:
# cpack and cmake --install may run from one build tree at once, and with one
# shared file an install fails on the other's half-written copy or installs
# the unit naming the other's prefix. A macro, as file(INSTALL) records what
# it installs in the caller's install manifest.
macro(zelvano_install_unit template name)
  string(MD5 _zelvano_destination "$ENV{DESTDIR}${CMAKE_INSTALL_PREFIX}")
  set(_zelvano_staging ${ZELVANO_UNIT_STAGING}/${_zelvano_destination})
  configure_file(${template} ${_zelvano_staging}/${name} @ONLY)
  file(INSTALL DESTINATION ${unitdir} TYPE FILE FILES ${_zelvano_staging}/${name})
  file(REMOVE_RECURSE ${_zelvano_staging})
endmacro()
