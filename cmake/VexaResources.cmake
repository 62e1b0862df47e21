# Copies resources/ and the pinned web libraries next to the programs at every build,
# so bin/ is laid out exactly as an installed program folder.
set(VEXA_NODE_MODULES ${CMAKE_SOURCE_DIR}/node_modules)
add_custom_target(vexa_resources ALL
    COMMAND ${CMAKE_COMMAND} -E make_directory ${VEXA_RESOURCE_DIR}
    COMMAND ${CMAKE_COMMAND} -E copy_directory ${CMAKE_SOURCE_DIR}/resources ${VEXA_RESOURCE_DIR}
    COMMAND ${CMAKE_COMMAND} -DSRC=${VEXA_NODE_MODULES}/maplibre-gl/dist -DDST=${VEXA_RESOURCE_DIR}/lib/maplibre-gl
            -P ${CMAKE_SOURCE_DIR}/cmake/CopyWebLib.cmake
    COMMENT "Laying out resources in ${VEXA_RESOURCE_DIR}"
    VERBATIM)

install(DIRECTORY ${CMAKE_SOURCE_DIR}/resources/ DESTINATION bin)
install(FILES ${VEXA_NODE_MODULES}/maplibre-gl/dist/maplibre-gl.js
              ${VEXA_NODE_MODULES}/maplibre-gl/dist/maplibre-gl.css
              ${VEXA_NODE_MODULES}/maplibre-gl/LICENSE.txt
        DESTINATION bin/lib/maplibre-gl OPTIONAL)
