# What a learner's system gets from `cmake --install` and from the Debian package that
# scripts/package.sh makes with CPack: the app, its desktop entry (which makes the app the handler of
# its sign-in redirect scheme), its icons and its AppStream description. Nothing else is installed:
# tests, tools, benchmarks and fuzz targets stay in the build tree.
#
# Needs VARNEL_APP_ID, VARNEL_URL_SCHEME and VARNEL_WEB_HOST, set by src/.
include(GNUInstallDirs)

set(VARNEL_RELEASE_DATE "2026-12-18" CACHE STRING "The release date of this version, for the AppStream description")
set(VARNEL_PACKAGE_MAINTAINER "The Varnel developers <packages@varnel.example>"
    CACHE STRING "The maintainer named in the Debian package")

set(_packaging "${PROJECT_BINARY_DIR}/packaging")
set(_resources "${PROJECT_SOURCE_DIR}/resources")

# The desktop entry starts the app by name: the package puts it on the PATH. Its file name is the
# app id, which the app also gives Qt as its desktop file name. The tests validate both files.
set(VARNEL_DESKTOP_ENTRY "${_packaging}/${VARNEL_APP_ID}.desktop")
set(VARNEL_METAINFO "${_packaging}/${VARNEL_APP_ID}.metainfo.xml")
file(READ "${_resources}/varnel.desktop.in" _entry)
string(REPLACE "@EXEC@" "varnel" _entry "${_entry}")
string(REPLACE "@URL_SCHEME@" "${VARNEL_URL_SCHEME}" _entry "${_entry}")
string(REPLACE "@ICON@" "${VARNEL_APP_ID}" _entry "${_entry}")
file(CONFIGURE OUTPUT "${VARNEL_DESKTOP_ENTRY}" CONTENT "${_entry}" @ONLY)
# A placeholder web host (a name reserved for tests and examples, RFC 2606 and 6761, or an address)
# has no page: appstreamcli and software centres would report the link as unreachable.
set(VARNEL_HOMEPAGE "https://${VARNEL_WEB_HOST}/")
set(VARNEL_METAINFO_HOMEPAGE "\n  <url type=\"homepage\">${VARNEL_HOMEPAGE}</url>")
if(VARNEL_WEB_HOST MATCHES "(^|\\.)(example|test|invalid|localhost)(:[0-9]+)?$"
   OR VARNEL_WEB_HOST MATCHES "^[0-9.]+(:[0-9]+)?$" OR VARNEL_WEB_HOST MATCHES "^\\[")
    set(VARNEL_HOMEPAGE "")
    set(VARNEL_METAINFO_HOMEPAGE "")
endif()
configure_file("${_resources}/varnel.metainfo.xml.in" "${VARNEL_METAINFO}" @ONLY)
set_property(DIRECTORY "${PROJECT_SOURCE_DIR}" APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS
    "${_resources}/varnel.desktop.in")

install(FILES "${VARNEL_DESKTOP_ENTRY}" DESTINATION "${CMAKE_INSTALL_DATADIR}/applications")
install(FILES "${VARNEL_METAINFO}" DESTINATION "${CMAKE_INSTALL_DATADIR}/metainfo")
foreach(size IN ITEMS 16 22 24 32 48 64 128 256 512)
    install(FILES "${_resources}/icons/app/VarnelAppIcon-${size}.png"
        DESTINATION "${CMAKE_INSTALL_DATADIR}/icons/hicolor/${size}x${size}/apps" RENAME "${VARNEL_APP_ID}.png")
endforeach()
install(FILES "${_resources}/icons/app/VarnelAppIcon.svg"
    DESTINATION "${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/apps" RENAME "${VARNEL_APP_ID}.svg")

# The Debian package. dpkg-shlibdeps finds the libraries the binary links. What the app loads or
# starts only at run time is recommended, since the app starts without it: the Wayland platform
# (else XWayland), more cover formats, GStreamer's players and its https source, tesseract's English
# data, a Secret Service for the keyring, xdg-utils to open the browser, the fonts of typeset
# formulas. desktop-file-utils' dpkg trigger lists the desktop entry as the sign-in scheme's handler.
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME varnel)
set(CPACK_PACKAGE_VENDOR "The Varnel developers")
set(CPACK_PACKAGE_CONTACT "${VARNEL_PACKAGE_MAINTAINER}")
set(CPACK_PACKAGE_VERSION "${PROJECT_VERSION}")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "study client for the Varnel learning platform")
set(CPACK_PACKAGE_DESCRIPTION "Browse the platform's catalogue of Lernits and Courses, sign in with
your platform account, study slide decks and recorded talks, write notes with
formulas and handwriting, and ask an AI study assistant through an AI
provider account of your own. Learning data stays on this computer; tokens
and keys stay in the desktop's keyring.")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION education)
set(CPACK_DEBIAN_PACKAGE_HOMEPAGE "${VARNEL_HOMEPAGE}")
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "qt6-wayland, qt6-image-formats-plugins, \
gstreamer1.0-plugins-base, gstreamer1.0-plugins-good, gstreamer1.0-libav, glib-networking, \
tesseract-ocr-eng, gnome-keyring | keepassxc, xdg-utils, desktop-file-utils, \
fonts-dejavu-core, fonts-dejavu-extra, fonts-stix")
# The other languages page images are read in when their data is installed.
set(CPACK_DEBIAN_PACKAGE_SUGGESTS "tesseract-ocr-deu, tesseract-ocr-fra, tesseract-ocr-chi-sim")
set(CPACK_OUTPUT_FILE_PREFIX "${PROJECT_BINARY_DIR}/packages")
include(CPack)
