# The Debian package: build/stage's layout under /opt/kestrova, a launcher in
# /usr/bin, a desktop entry and the product's icon in the icon theme.
#   cmake --build build && (cd build && cpack -G DEB)
set(KESTROVA_INSTALL_FOLDER /opt/kestrova)
# Packing installs what the build made; it does not rebuild the tests and benchmarks.
set(CMAKE_SKIP_INSTALL_ALL_DEPENDENCY TRUE)
set(package_files ${PROJECT_BINARY_DIR}/package)

# The entry is named after the product the catalogue shows first.
file(READ ${PROJECT_SOURCE_DIR}/sample/catalogue.json catalogue_text)
string(JSON KESTROVA_DESKTOP_NAME GET "${catalogue_text}" 0 fields name)
set(KESTROVA_DESKTOP_EXEC kestrova)
configure_file(packaging/kestrova.desktop.in ${package_files}/kestrova.desktop @ONLY)
configure_file(packaging/launcher.sh.in ${package_files}/kestrova @ONLY
               FILE_PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)

# Icon theme sizes, converted from the product's icon.
find_program(KESTROVA_CONVERT convert REQUIRED)
set(KESTROVA_ICON_SIZES 16 32 48 64 128 256)
set(icon_outputs)
foreach(size ${KESTROVA_ICON_SIZES})
  set(icon ${package_files}/icons/hicolor/${size}x${size}/apps/kestrova.png)
  add_custom_command(OUTPUT ${icon}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${package_files}/icons/hicolor/${size}x${size}/apps
    COMMAND ${KESTROVA_CONVERT} ${PROJECT_SOURCE_DIR}/sample/icon.ico[0] -resize ${size}x${size} -strip ${icon}
    DEPENDS ${PROJECT_SOURCE_DIR}/sample/icon.ico VERBATIM)
  list(APPEND icon_outputs ${icon})
endforeach()
configure_file(packaging/changelog.in ${package_files}/changelog @ONLY)
add_custom_command(OUTPUT ${package_files}/changelog.gz
  COMMAND gzip -9nkf ${package_files}/changelog
  DEPENDS ${package_files}/changelog VERBATIM)
add_custom_target(package_files ALL DEPENDS ${icon_outputs} ${package_files}/changelog.gz)

# Programs and the modules as targets, so packing strips them.
install(TARGETS kestrova kestrova-catalogue RUNTIME DESTINATION opt/kestrova)
if(TARGET kestrova-window)
  install(TARGETS kestrova-window LIBRARY DESTINATION opt/kestrova/_internal)
endif()
if(TARGET kestrova-update)
  install(TARGETS kestrova-update LIBRARY DESTINATION opt/kestrova/_internal)
endif()
install(DIRECTORY ${KESTROVA_STAGE}/_internal ${KESTROVA_STAGE}/resources DESTINATION opt/kestrova
        PATTERN kestrova-window.so EXCLUDE PATTERN kestrova-update.so EXCLUDE)
install(PROGRAMS ${package_files}/kestrova DESTINATION usr/bin)
install(FILES ${package_files}/kestrova.desktop DESTINATION usr/share/applications)
install(DIRECTORY ${package_files}/icons DESTINATION usr/share)
install(FILES packaging/copyright ${package_files}/changelog.gz DESTINATION usr/share/doc/kestrova)
install(FILES packaging/lintian-overrides DESTINATION usr/share/lintian/overrides RENAME kestrova)

execute_process(COMMAND dpkg --print-architecture OUTPUT_VARIABLE debian_architecture OUTPUT_STRIP_TRAILING_WHITESPACE)
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME kestrova)
set(CPACK_PACKAGE_VENDOR "Kestrova")
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "interactive resources for the classroom")
set(CPACK_PACKAGE_DESCRIPTION "A tree of topics with interactive resource pages, bookmarks,\nthe teacher's own lesson, drawing over a resource and full-screen presentation.")
set(CPACK_PACKAGING_INSTALL_PREFIX /)
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_FILE_NAME kestrova_${PROJECT_VERSION}_${debian_architecture}.deb)
set(CPACK_DEBIAN_PACKAGE_ARCHITECTURE ${debian_architecture})
set(CPACK_DEBIAN_PACKAGE_MAINTAINER "Kestrova <${KESTROVA_SUPPORT_EMAIL}>")
set(CPACK_DEBIAN_PACKAGE_SECTION education)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_COMPRESSION_TYPE xz)
include(CPack)
