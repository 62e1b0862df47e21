# Desktop integration and the Debian package (scripts/package.sh builds and checks it).
set(VEXA_PACKAGING_DIR ${CMAKE_SOURCE_DIR}/packaging)
set(VEXA_PACKAGING_OUT ${CMAKE_BINARY_DIR}/packaging)

# The application icon: the SVG itself, and PNG sizes rendered from it at build time.
set(VEXA_APP_ICON_SIZES 16 24 32 48 64 128 256 512)
set(icon_pngs)
foreach(size IN LISTS VEXA_APP_ICON_SIZES)
    set(out ${VEXA_PACKAGING_OUT}/icons/${size}/vexa-editor.png)
    add_custom_command(OUTPUT ${out}
        COMMAND vexa-svgrender --height ${size} ${VEXA_PACKAGING_OUT}/icons/${size}
                ${VEXA_PACKAGING_DIR}/vexa-editor.svg
        DEPENDS ${VEXA_PACKAGING_DIR}/vexa-editor.svg vexa-svgrender
        COMMENT "Application icon ${size} px"
        VERBATIM)
    list(APPEND icon_pngs ${out})
    install(FILES ${out} DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/${size}x${size}/apps)
endforeach()
add_custom_target(vexa_app_icons ALL DEPENDS ${icon_pngs})
install(FILES ${VEXA_PACKAGING_DIR}/vexa-editor.svg DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/apps)

install(FILES ${VEXA_PACKAGING_DIR}/vexa-editor.desktop DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
configure_file(${VEXA_PACKAGING_DIR}/com.dunel.VexaEditor.metainfo.xml ${VEXA_PACKAGING_OUT}/com.dunel.VexaEditor.metainfo.xml @ONLY)
install(FILES ${VEXA_PACKAGING_OUT}/com.dunel.VexaEditor.metainfo.xml DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo)

# Manual pages, compressed as Debian wants them.
find_program(GZIP_PROGRAM gzip)
set(man_pages)
foreach(page vexa-cli vexa-editor)
    configure_file(${VEXA_PACKAGING_DIR}/${page}.1 ${VEXA_PACKAGING_OUT}/${page}.1 @ONLY)
    set(gz ${VEXA_PACKAGING_OUT}/${page}.1.gz)
    add_custom_command(OUTPUT ${gz}
        COMMAND ${GZIP_PROGRAM} -9 -n -c ${VEXA_PACKAGING_OUT}/${page}.1 > ${gz}
        DEPENDS ${VEXA_PACKAGING_DIR}/${page}.1
        VERBATIM)
    list(APPEND man_pages ${gz})
endforeach()
add_custom_target(vexa_man_pages ALL DEPENDS ${man_pages})
install(FILES ${man_pages} DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)

# Debian's documentation folder: the copyright file and a changelog.
set(VEXA_DOC_DIR ${CMAKE_INSTALL_DATADIR}/doc/vexa-editor)
set(changelog_gz ${VEXA_PACKAGING_OUT}/changelog.gz)
string(TIMESTAMP VEXA_CHANGELOG_DATE "%a, %d %b %Y %H:%M:%S +0000" UTC)
configure_file(${VEXA_PACKAGING_DIR}/changelog ${VEXA_PACKAGING_OUT}/changelog @ONLY)
add_custom_command(OUTPUT ${changelog_gz}
    COMMAND ${GZIP_PROGRAM} -9 -n -c ${VEXA_PACKAGING_OUT}/changelog > ${changelog_gz}
    DEPENDS ${VEXA_PACKAGING_DIR}/changelog
    VERBATIM)
add_custom_target(vexa_changelog ALL DEPENDS ${changelog_gz})
install(FILES ${changelog_gz} ${VEXA_PACKAGING_DIR}/copyright DESTINATION ${VEXA_DOC_DIR})

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME vexa-editor)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_VENDOR Dunel)
set(CPACK_PACKAGE_CONTACT "Vexa Editor developers <vexa-editor@dunel.invalid>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "desktop editor for rally roadbooks")
set(CPACK_PACKAGE_DESCRIPTION "Vexa Editor turns a GPS track (GPX or a field recorder pack) into a
rally roadbook: numbered notes with tulip diagrams, road types, junctions,
icons, captions and headings, drawn over a satellite web map. Roadbooks are
saved as JSON documents, printed to PDF, exported as a ZIP pack for the
tablet reader app and as OpenRally GPX. Includes vexa-cli for batch work.")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_OUTPUT_FILE_PREFIX ${CMAKE_BINARY_DIR})
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION graphics)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# Loaded at run time rather than linked, so dpkg-shlibdeps cannot see them: the voice-note
# converter, the fonts the sheet and the PDF draw with, picture and media plugins.
set(CPACK_DEBIAN_PACKAGE_DEPENDS
    "ffmpeg, fonts-dejavu-core, fonts-liberation, fonts-noto-color-emoji, qt6-image-formats-plugins, qt6-qpa-plugins, gstreamer1.0-plugins-good, gstreamer1.0-libav")
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "qt6-translations-l10n")
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
include(CPack)
