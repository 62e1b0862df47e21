# Copies the map library's UMD build and stylesheet; a missing npm install is reported, not fatal,
# so the core and its tests still build.
foreach(f maplibre-gl.js maplibre-gl.css)
    if(EXISTS ${SRC}/${f})
        file(COPY ${SRC}/${f} DESTINATION ${DST})
    else()
        message(WARNING "map library file ${SRC}/${f} missing: run scripts/setup.sh")
    endif()
endforeach()
