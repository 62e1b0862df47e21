# Lays resources/ out in the program folder; the SVG sources under resources/svg are rendered
# to PNG by vexa_render_svgs instead of being copied.
file(COPY ${SRC}/ DESTINATION ${DST} PATTERN svg EXCLUDE)
