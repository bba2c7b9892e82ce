# The Debian package of the desktop application: `cpack -G DEB` in the build
# folder packs what `cmake --install` installs, under /usr. dpkg-shlibdeps
# works out the libraries' packages (Qt's X11 platform plugin comes with
# its Gui library); the one file the program opens by path is named below.
set(QV_PACKAGE_CONTACT "Quorvel Designer maintainers <maintainers@quorvel.invalid>" CACHE STRING
  "The Maintainer field of the Debian package")

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME quorvel-designer)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_CONTACT ${QV_PACKAGE_CONTACT})
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "designer and monitor for networked microcontroller devices")
set(CPACK_DEBIAN_PACKAGE_DESCRIPTION "Quorvel Designer finds devices over USB serial, the local network or an
MQTT broker, loads and configures their drivers and programs them in the
engine's own script language. It designs display screens, mobile app pages,
dashboards, LED animations and sounds, and monitors the devices.")
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION electronics)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# The note player's General MIDI sound font, which it opens by its path.
set(CPACK_DEBIAN_PACKAGE_DEPENDS "timgm6mb-soundfont")

include(CPack)
