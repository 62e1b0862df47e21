# Copies resources/ and the pinned web libraries next to the programs at every build,
# so bin/ is laid out exactly as an installed program folder.
set(VEXA_NODE_MODULES ${CMAKE_SOURCE_DIR}/node_modules)
add_custom_target(vexa_resources ALL
    COMMAND ${CMAKE_COMMAND} -E make_directory ${VEXA_RESOURCE_DIR}
    COMMAND ${CMAKE_COMMAND} -DSRC=${CMAKE_SOURCE_DIR}/resources -DDST=${VEXA_RESOURCE_DIR}
            -P ${CMAKE_SOURCE_DIR}/cmake/CopyResources.cmake
    COMMAND ${CMAKE_COMMAND} -DSRC=${VEXA_NODE_MODULES}/maplibre-gl/dist -DDST=${VEXA_RESOURCE_DIR}/lib/maplibre-gl
            -P ${CMAKE_SOURCE_DIR}/cmake/CopyWebLib.cmake
    COMMENT "Laying out resources in ${VEXA_RESOURCE_DIR}"
    VERBATIM)

install(DIRECTORY ${CMAKE_SOURCE_DIR}/resources/ DESTINATION ${VEXA_INSTALL_DATADIR}
        PATTERN svg EXCLUDE PATTERN help EXCLUDE PATTERN i18n EXCLUDE)
install(FILES ${VEXA_NODE_MODULES}/maplibre-gl/dist/maplibre-gl.js
              ${VEXA_NODE_MODULES}/maplibre-gl/dist/maplibre-gl.css
              ${VEXA_NODE_MODULES}/maplibre-gl/LICENSE.txt
        DESTINATION ${VEXA_INSTALL_DATADIR}/lib/maplibre-gl OPTIONAL)

# Pictures drawn as SVG (resources/svg/...) are rendered to PNG at build time by
# tools/svgrender, so the sources stay reviewable text and the program finds plain PNGs.
#   vexa_render_svgs(TARGET SOURCE_DIR HEIGHT_PX DEST): every SOURCE_DIR/*.svg becomes
#   <program folder>/DEST/<name>.png at HEIGHT_PX, keeping the view box's aspect ratio.
function(vexa_render_svgs target src_dir height dest)
    file(GLOB svgs CONFIGURE_DEPENDS ${src_dir}/*.svg)
    if(NOT svgs)
        return()
    endif()
    set(outs)
    foreach(svg IN LISTS svgs)
        get_filename_component(base ${svg} NAME_WLE)
        list(APPEND outs ${VEXA_RESOURCE_DIR}/${dest}/${base}.png)
    endforeach()
    add_custom_command(OUTPUT ${outs}
        COMMAND vexa-svgrender --height ${height} ${VEXA_RESOURCE_DIR}/${dest} ${svgs}
        DEPENDS ${svgs} vexa-svgrender
        COMMENT "Rendering ${dest} pictures"
        VERBATIM)
    add_custom_target(${target} ALL DEPENDS ${outs})
    add_dependencies(vexa_resources ${target})
    install(FILES ${outs} DESTINATION ${VEXA_INSTALL_DATADIR}/${dest})
endfunction()
