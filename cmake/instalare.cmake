# What `cmake --install` lays out (bin, desktop entry, icons, AppStream metainfo, manual pages)
# and the Debian package built from exactly that (`make deb`).
include(GNUInstallDirs)

# The one name the desktop knows the app by: the program name and WM_CLASS of the window, the
# desktop entry's file and StartupWMClass, the icon and the AppStream component.
set(VELKORA_ID "ro.velkora.Velkora")
# Where the published screenshot lives; the image itself is the window test's capture
# (date/capturi/fereastra.png, refreshed from artefacte/fereastra-captura.png of a build).
set(VELKORA_URL_CAPTURA "https://velkora.example/capturi/fereastra.png"
  CACHE STRING "Public address of the screenshot named by the AppStream metainfo")
set(VELKORA_DATA_ISO "2026-12-15")  # the release date of PROJECT_VERSION
set(VELKORA_DATA "decembrie 2026")

# The version and the names, for both programs' --version and the window.
configure_file(${CMAKE_SOURCE_DIR}/cmake/versiune.h.in ${VELKORA_GENERAT}/versiune.h @ONLY)
foreach(program velkora velkora-web)
  target_include_directories(${program} PRIVATE ${VELKORA_GENERAT})
endforeach()

set(VELKORA_DATE ${CMAKE_BINARY_DIR}/date)
configure_file(${CMAKE_SOURCE_DIR}/date/velkora.desktop.in
  ${VELKORA_DATE}/${VELKORA_ID}.desktop @ONLY)
configure_file(${CMAKE_SOURCE_DIR}/date/velkora.metainfo.xml.in
  ${VELKORA_DATE}/${VELKORA_ID}.metainfo.xml @ONLY)

# The icon is the page's badge (frontend/src/favicon.svg); the PNG sizes are drawn from it at
# build time into pictograme/, which the window also reads when run from the build folder.
find_program(RSVG_CONVERT rsvg-convert REQUIRED)
find_program(GZIP gzip REQUIRED)
set(VELKORA_SVG ${CMAKE_SOURCE_DIR}/frontend/src/favicon.svg)
set(VELKORA_PICTOGRAME ${CMAKE_BINARY_DIR}/pictograme)
set(VELKORA_MARIMI 48 128 256)
set(pictograme_png)
foreach(m ${VELKORA_MARIMI})
  set(png ${VELKORA_PICTOGRAME}/${m}x${m}/${VELKORA_ID}.png)
  add_custom_command(OUTPUT ${png}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${VELKORA_PICTOGRAME}/${m}x${m}
    COMMAND ${RSVG_CONVERT} -w ${m} -h ${m} -o ${png} ${VELKORA_SVG}
    DEPENDS ${VELKORA_SVG} VERBATIM)
  list(APPEND pictograme_png ${png})
  install(FILES ${png} DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/${m}x${m}/apps)
endforeach()

# Manual pages, compressed as the system keeps them.
set(pagini_man)
foreach(p velkora velkora-web)
  configure_file(${CMAKE_SOURCE_DIR}/date/${p}.1.in ${VELKORA_DATE}/${p}.1 @ONLY)
  add_custom_command(OUTPUT ${VELKORA_DATE}/${p}.1.gz
    COMMAND ${GZIP} -9nf -k ${VELKORA_DATE}/${p}.1
    DEPENDS ${VELKORA_DATE}/${p}.1 VERBATIM)
  list(APPEND pagini_man ${VELKORA_DATE}/${p}.1.gz)
endforeach()
add_custom_target(velkora_date ALL DEPENDS ${pictograme_png} ${pagini_man})
add_dependencies(velkora velkora_date)

install(TARGETS velkora velkora-web RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
install(FILES ${VELKORA_DATE}/${VELKORA_ID}.desktop
  DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
install(FILES ${VELKORA_SVG} RENAME ${VELKORA_ID}.svg
  DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/apps)
install(FILES ${VELKORA_DATE}/${VELKORA_ID}.metainfo.xml
  DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo)
install(FILES ${pagini_man} DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)

# The Debian package: the files above under /usr, dependencies from the binaries, plus the
# copyright and changelog every package carries (component "deb", left out of a plain install).
set(VELKORA_INTRETINATOR "Velkora <maintainers@velkora.example>")
configure_file(${CMAKE_SOURCE_DIR}/date/changelog.in ${VELKORA_DATE}/changelog @ONLY)
add_custom_command(OUTPUT ${VELKORA_DATE}/changelog.gz
  COMMAND ${GZIP} -9nf -k ${VELKORA_DATE}/changelog
  DEPENDS ${VELKORA_DATE}/changelog VERBATIM)
add_custom_target(velkora_date_deb DEPENDS ${VELKORA_DATE}/changelog.gz)
install(FILES ${CMAKE_SOURCE_DIR}/date/copyright ${VELKORA_DATE}/changelog.gz
  DESTINATION ${CMAKE_INSTALL_DOCDIR} COMPONENT deb EXCLUDE_FROM_ALL)
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME velkora)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_PACKAGE_CONTACT ${VELKORA_INTRETINATOR})
set(CPACK_DEB_COMPONENT_INSTALL ON)
set(CPACK_COMPONENTS_GROUPING ALL_COMPONENTS_IN_ONE)
set(CPACK_COMPONENTS_ALL Unspecified deb)
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "local desktop assistant for OpenAI-compatible model servers")
set(CPACK_PACKAGE_DESCRIPTION
  "Velkora is a desktop assistant that talks to a language model served\n"
  "locally through an OpenAI-compatible server. It reads text and Office\n"
  "files, runs commands and writes files only after the user approves, and\n"
  "searches a knowledge base built from chosen folders. velkora-web serves\n"
  "the same assistant to a browser on 127.0.0.1.")
string(REPLACE ";" "" CPACK_PACKAGE_DESCRIPTION "${CPACK_PACKAGE_DESCRIPTION}")
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION utils)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_COMPRESSION_TYPE gzip)
set(CPACK_STRIP_FILES ON)
set(CPACK_OUTPUT_FILE_PREFIX ${CMAKE_BINARY_DIR}/deb)
include(CPack)
add_custom_target(deb
  COMMAND cpack -G DEB --config ${CMAKE_BINARY_DIR}/CPackConfig.cmake
  DEPENDS velkora velkora-web velkora_date velkora_date_deb
  WORKING_DIRECTORY ${CMAKE_BINARY_DIR}
  COMMENT "Construiesc pachetul Debian"
  VERBATIM)
