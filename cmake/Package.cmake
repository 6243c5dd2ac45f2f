# The Debian package, made by CPack from the install rules of cmake/Install.cmake:
#   cmake --build --preset release --target package
# gives build/release/packages/tovrilka-dialer_<version>_<arch>.deb. Its dependencies are
# computed from the shared libraries the program links (dpkg-shlibdeps).
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME tovrilka-dialer)
set(CPACK_PACKAGE_VERSION "${PROJECT_VERSION}")
set(CPACK_PACKAGE_VENDOR "The Tovrilka Dialer developers")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "companion program of the Tovrilka USB telephone dialer box")
set(CPACK_PACKAGE_DESCRIPTION
    "Tovrilka Dialer drives the Tovrilka dialer box, a USB device between a
fixed telephone line, a mobile phone and the computer. It places calls on
the fixed line or through the phone, shows incoming calls with the
caller's name and the carrier and city of the number, records calls to
MP3 and keeps a call log.

Other programs dial through its local HTTP API and a management server
through its management link; a systemd user unit runs it headless for
them.")
set(CPACK_DEBIAN_PACKAGE_MAINTAINER "${TVK_MAINTAINER}")
set(CPACK_DEBIAN_PACKAGE_HOMEPAGE "${TVK_HOMEPAGE}")
set(CPACK_DEBIAN_PACKAGE_SECTION comm)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# Web pages open through xdg-open; Chinese needs a CJK font to be read, and Qt's own dialogs (the
# file chooser) speak Chinese with Qt's translations.
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS
    "xdg-utils, fonts-noto-cjk | fonts-wqy-microhei | fonts-wqy-zenhei, qt6-translations-l10n")
set(CPACK_DEBIAN_PACKAGE_CONTROL_EXTRA
    "${CMAKE_SOURCE_DIR}/resources/debian/postinst" "${CMAKE_SOURCE_DIR}/resources/debian/postrm")
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION TRUE)
set(CPACK_STRIP_FILES TRUE)
# Install into a staging DESTDIR with the real prefix, so paths written at install time (the
# unit's ExecStart) name /usr and not the staging folder.
set(CPACK_SET_DESTDIR ON)
set(CPACK_INSTALL_PREFIX /usr)
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_INSTALL_DEFAULT_DIRECTORY_PERMISSIONS
    OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)
set(CPACK_OUTPUT_FILE_PREFIX "${CMAKE_BINARY_DIR}/packages")
include(CPack)
