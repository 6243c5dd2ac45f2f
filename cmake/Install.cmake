# Installed layout (cmake --install, and the Debian package of cmake/Package.cmake):
#   bin/tovrilka-dialer
#   share/tovrilka-dialer/Data/        the template user database and the number-location database
#                                       (the program finds them from its own location)
#   share/doc/tovrilka-dialer/         user guide, the local API's document (openapi.json), LICENSE,
#                                       THIRD-PARTY-NOTICES, copyright, changelog
#   share/man/man1/tovrilka-dialer.1.gz
#   share/applications, share/icons/hicolor/scalable/apps, share/metainfo   (desktop program)
#   lib/udev/rules.d/70-tovrilka-dialer.rules
#   lib/systemd/user/tovrilka-dialer.service
include(GNUInstallDirs)

set(TVK_HOMEPAGE "https://tovrilka.example/dialer" CACHE STRING
    "Home page of the project; the screenshots of the AppStream metadata are under <home page>/screenshots")
set(TVK_MAINTAINER "Tovrilka Dialer maintainers <maintainers@users.noreply.c-seed-9ccc6f9f.example>" CACHE STRING
    "Maintainer named in the Debian package and its changelog")

set(TVK_SHARE_DIR "${CMAKE_INSTALL_DATADIR}/tovrilka-dialer")
set(TVK_DOC_DIR "${CMAKE_INSTALL_DATADIR}/doc/tovrilka-dialer")
set(TVK_RESOURCES "${CMAKE_SOURCE_DIR}/resources")
set(TVK_GENERATED "${CMAKE_BINARY_DIR}/generated")

# The build tree is laid out like an installed one where the program looks: bin/Data holds the
# databases, share/doc/tovrilka-dialer the guide and the licences, so "帮助" and "关于" work there too.
foreach(doc docs/user-guide.md docs/api/openapi.json LICENSE THIRD-PARTY-NOTICES)
  get_filename_component(name "${doc}" NAME)
  configure_file("${CMAKE_SOURCE_DIR}/${doc}" "${CMAKE_BINARY_DIR}/${TVK_DOC_DIR}/${name}" COPYONLY)
endforeach()
# The guide's pictures lie beside it, where its viewer looks for them.
set(TVK_GUIDE_PICTURES docs/screenshots/call-list.png)
foreach(picture ${TVK_GUIDE_PICTURES})
  get_filename_component(name "${picture}" NAME)
  configure_file("${CMAKE_SOURCE_DIR}/${picture}" "${CMAKE_BINARY_DIR}/${TVK_DOC_DIR}/screenshots/${name}" COPYONLY)
endforeach()

# Debian wants the manual page and the changelog compressed, without a time stamp (gzip -n).
configure_file("${TVK_RESOURCES}/debian/changelog.in" "${TVK_GENERATED}/changelog" @ONLY)
configure_file("${TVK_RESOURCES}/metainfo/com.tovrilka.dialer.metainfo.xml.in"
               "${TVK_GENERATED}/com.tovrilka.dialer.metainfo.xml" @ONLY)
add_custom_command(OUTPUT "${TVK_GENERATED}/tovrilka-dialer.1.gz" "${TVK_GENERATED}/changelog.gz"
  COMMAND gzip -9 -n -c "${TVK_RESOURCES}/man/tovrilka-dialer.1" > "${TVK_GENERATED}/tovrilka-dialer.1.gz"
  COMMAND gzip -9 -n -c "${TVK_GENERATED}/changelog" > "${TVK_GENERATED}/changelog.gz"
  DEPENDS "${TVK_RESOURCES}/man/tovrilka-dialer.1" "${TVK_GENERATED}/changelog"
  COMMENT "Compressing the manual page and the changelog")
add_custom_target(tvk_install_files ALL
  DEPENDS "${TVK_GENERATED}/tovrilka-dialer.1.gz" "${TVK_GENERATED}/changelog.gz")

install(TARGETS tovrilka-dialer RUNTIME DESTINATION "${CMAKE_INSTALL_BINDIR}")
install(FILES "${TVK_TEMPLATE_DB}" "${TVK_LOCATION_DB}" DESTINATION "${TVK_SHARE_DIR}/Data")
install(FILES "${TVK_GENERATED}/tovrilka-dialer.1.gz" DESTINATION "${CMAKE_INSTALL_MANDIR}/man1")
install(FILES "${CMAKE_SOURCE_DIR}/docs/user-guide.md" "${CMAKE_SOURCE_DIR}/docs/api/openapi.json"
              "${CMAKE_SOURCE_DIR}/LICENSE"
              "${CMAKE_SOURCE_DIR}/THIRD-PARTY-NOTICES" "${TVK_RESOURCES}/debian/copyright"
              "${TVK_GENERATED}/changelog.gz"
        DESTINATION "${TVK_DOC_DIR}")
list(TRANSFORM TVK_GUIDE_PICTURES PREPEND "${CMAKE_SOURCE_DIR}/")
install(FILES ${TVK_GUIDE_PICTURES} DESTINATION "${TVK_DOC_DIR}/screenshots")
install(FILES "${TVK_RESOURCES}/udev/70-tovrilka-dialer.rules" DESTINATION lib/udev/rules.d)

# The unit names the program by its full installed path, which is known only at install time
# (cmake --install --prefix, or /usr in the package).
install(CODE "
  set(TVK_PROGRAM \"\${CMAKE_INSTALL_PREFIX}/${CMAKE_INSTALL_BINDIR}/tovrilka-dialer\")
  set(unit \"\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/lib/systemd/user/tovrilka-dialer.service\")
  message(STATUS \"Installing: \${unit}\")
  configure_file(\"${TVK_RESOURCES}/systemd/tovrilka-dialer.service.in\" \"\${unit}\" @ONLY
                 FILE_PERMISSIONS OWNER_READ OWNER_WRITE GROUP_READ WORLD_READ)")

if(TVK_BUILD_GUI)
  install(FILES "${TVK_RESOURCES}/tovrilka-dialer.desktop" DESTINATION "${CMAKE_INSTALL_DATADIR}/applications")
  install(FILES "${TVK_RESOURCES}/icons/tovrilka-dialer.svg"
          DESTINATION "${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/apps")
  install(FILES "${TVK_GENERATED}/com.tovrilka.dialer.metainfo.xml" DESTINATION "${CMAKE_INSTALL_DATADIR}/metainfo")
  install(PROGRAMS "${CMAKE_SOURCE_DIR}/scripts/register-desktop-handler.sh" DESTINATION "${TVK_SHARE_DIR}")
endif()
