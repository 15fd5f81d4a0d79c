# SPDX-FileCopyrightText: 2026 The Tarnwick developers
# SPDX-License-Identifier: GPL-3.0-or-later

# The Debian package, made by `cpack -G DEB` in the package preset's build (scripts/check-package
# builds it and installs it on a clean Debian).
set(CPACK_PACKAGE_NAME tarnwick)
set(CPACK_PACKAGE_VENDOR "The Tarnwick developers")
set(CPACK_PACKAGE_CONTACT "The Tarnwick developers")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "let an iPhone or iPad see and control this computer")
set(CPACK_DEBIAN_PACKAGE_DESCRIPTION "Tarnwick shares this computer's screen with an iPhone or iPad on the same
Wi-Fi network, which can then move the pointer, click, scroll and type. It lives in the tray,
pairs a phone by a QR code or a typed code, keeps the code in the desktop's keyring and
encrypts the connection with TLS 1.2 and a key derived from it. One phone at a time connects.
.
The package also holds tarnwick-connect, which speaks the phone's side of the protocol, for
checking a host from another computer.")
set(CPACK_DEBIAN_PACKAGE_SECTION net)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_PACKAGING_INSTALL_PREFIX ${CMAKE_INSTALL_PREFIX})
set(CPACK_STRIP_FILES ON)
# The libraries the programs link are found by dpkg-shlibdeps; what Qt loads at run time is not:
# the QML modules of the window and the SVG icon engine of the tray and the art.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_DEPENDS
    "qml6-module-qtquick, qml6-module-qtquick-controls, qml6-module-qtquick-templates, qml6-module-qtquick-layouts, qml6-module-qtquick-window, qml6-module-qtqml, qml6-module-qtqml-workerscript, qml6-module-qtqml-models, libqt6svg6")
# Tarnwick starts without them and says what is missing: without Avahi phones find it only by
# address, without a keyring it has nowhere to keep its pairing code and cannot share. Another
# desktop may bring its own of either. Qt's Wayland platform gives the window a surface of its
# own on Wayland desktops; without it the window still opens, through Xwayland.
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "avahi-daemon, gnome-keyring, qt6-wayland")
include(CPack)
