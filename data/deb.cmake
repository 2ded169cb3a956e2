# The Debian package (make deb): CPack's DEB generator packs what the install
# rules install, so the package and cmake --install never differ.
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME orvanta)
set(CPACK_PACKAGE_CONTACT "${ORVANTA_MAINTAINER}")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
# Installed with DESTDIR set, so the install leaves the system's databases
# alone: the package's triggers update them where it is installed.
set(CPACK_SET_DESTDIR ON)
set(CPACK_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
# One package of everything, with the lintian overrides that a plain install
# leaves out.
set(CPACK_COMPONENTS_ALL Unspecified deb)
set(CPACK_DEB_COMPONENT_INSTALL ON)
set(CPACK_COMPONENTS_GROUPING ALL_COMPONENTS_IN_ONE)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION interpreters)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "${PROJECT_DESCRIPTION}")
set(CPACK_PACKAGE_DESCRIPTION [[
Orvanta plays programs written in Vesk, a small typed scripting language
with built-in graphics. A program is opened from a file or a web address;
its windows, shapes, texts, pictures and input areas stay live and are
redrawn whenever the variables they read change. One program can call
another by its address and get control back.

The package holds the player with its window and its headless mode, six
demos, a desktop entry, the MIME type of .oxa files and a manual page.]])
# The libraries the binaries link come from dpkg-shlibdeps. What the player
# opens at run time is named here: libcurl (fetching URLs), the faces that
# stand in for the program fonts and Qt's window-system plugins; and, as
# recommendations, Qt's SVG plugin (the icon), GStreamer's plugins (sounds),
# DejaVu (the face of the menus and dialogs) and xdg-utils (View Source opens
# the desktop's editor).
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_DEPENDS "libcurl4, fonts-liberation, qt6-qpa-plugins")
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS
  "libqt6svg6, gstreamer1.0-plugins-base, gstreamer1.0-plugins-good, fonts-dejavu-core, xdg-utils")
include(CPack)
