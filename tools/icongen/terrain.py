# Terrain tab: route descriptions and conditions, natural features, terrain symbols.
from parts import *

ICONS = []


def add(name, title, es, en, *body):
    ICONS.append((name, title, es, en, svg(title, *body)))


add("t28_pista_poco_visibile", "Faint track: barely marked wheel lines", "pista poco visible", "faint track",
    strokes(("M32 94 Q38 50 28 6", 'stroke-dasharray="1 11"'), ("M68 94 Q74 50 64 6", 'stroke-dasharray="1 11"'),
            w=8))
add("t29_sentiero", "Path: a narrow footpath", "sendero", "path",
    strokes(("M38 94 Q74 72 50 50 T58 6", 'stroke-dasharray="14 9"'), w=8))
add("t30_bivio_y", "Fork: the track splits in a Y", "bifurcación en Y", "fork (Y)",
    strokes("M50 94 V58 L20 10", "M50 58 L80 10", w=10))
add("t31_letto_fiume_secco", "Dry river bed: banks with stones and no water", "cauce seco", "dry river bed",
    strokes("M6 28 Q28 20 50 28 T94 28", "M6 72 Q28 64 50 72 T94 72", w=6),
    strokes("M14 24 L10 10", "M34 22 L30 8", "M54 28 L50 14", "M76 24 L72 10",
            "M14 76 L10 90", "M34 70 L30 84", "M54 72 L50 86", "M76 74 L72 88", w=4),
    '<g fill="#000"><ellipse cx="22" cy="48" rx="7" ry="5"/><ellipse cx="46" cy="54" rx="8" ry="5"/>'
    '<ellipse cx="68" cy="44" rx="7" ry="5"/><ellipse cx="84" cy="56" rx="6" ry="4"/></g>')
add("t32_canale", "Canal: water between straight banks", "canal", "canal",
    strokes("M6 24 H94", "M6 76 H94", w=7),
    strokes("M10 44 Q20 36 30 44 T50 44 T70 44 T90 44", "M10 58 Q20 50 30 58 T50 58 T70 58 T90 58", w=4))
add("t33_fuoripista", "Off track: no road, drive across open ground", "fuera de pista", "off track",
    strokes(("M50 92 V26", 'stroke-dasharray="9 9"'), arrow_head(50, 14, "up", 16), w=7),
    dots([(20, 30), (28, 70), (78, 40), (74, 78), (16, 52), (86, 60)], r=4))
add("t34_vegetazione", "Vegetation: bushes along the way", "vegetación", "vegetation",
    strokes("M8 84 Q4 66 18 62 Q20 44 36 50 Q48 46 48 62 Q58 70 50 84 Z",
            "M52 84 Q48 62 62 58 Q64 34 80 40 Q96 40 92 60 Q98 72 92 84 Z", "M4 88 H96", w=6))
add("t35_cespugli", "Scrub: scattered low bushes", "matorral", "scrub",
    dots([(20, 70), (50, 50), (80, 72)], r=13), dots([(34, 32), (70, 30), (30, 86), (64, 84)], r=7))
add("t36_palme", "Palm trees", "palmeras", "palm trees",
    strokes("M48 92 Q52 64 44 36", "M44 36 Q30 20 10 30", "M44 36 Q38 14 22 8", "M44 36 Q56 12 74 14",
            "M44 36 Q66 26 84 40", "M8 92 H92", w=6),
    strokes("M78 92 Q80 76 74 62", "M74 62 Q64 54 56 60", "M74 62 Q82 50 94 56", w=5))
add("t37_bosco", "Forest: close conifers", "bosque", "forest",
    filled("M22 18 L40 66 H4 Z", "M56 8 L78 64 H34 Z", "M80 28 L96 70 H64 Z"),
    strokes("M22 66 V88", "M56 64 V90", "M80 70 V88", "M4 90 H96", w=6))
add("t38_collina", "Hill", "colina", "hill",
    filled("M4 86 C26 24 74 24 96 86 Z"))
add("t39_montagna", "Mountain: peaks", "montaña", "mountain",
    strokes("M4 88 L36 28 L50 50 L66 14 L96 88 Z", "M28 44 L36 52 L44 42", "M58 30 L66 38 L74 30", w=6))
add("t40_valle", "Valley: the track runs down between slopes", "valle", "valley",
    strokes("M6 12 Q30 18 40 62 Q50 86 60 62 Q70 18 94 12", w=7),
    strokes(("M50 92 V28", 'stroke-dasharray="8 8"'), w=5))
add("t41_canyon", "Canyon: a gorge between rock walls", "cañón", "canyon",
    strokes("M30 6 V94", "M70 6 V94", w=7),
    strokes("M30 16 L14 24", "M30 40 L14 48", "M30 64 L14 72", "M30 86 L14 94",
            "M70 16 L86 24", "M70 40 L86 48", "M70 64 L86 72", "M70 86 L86 94", w=5),
    strokes(("M50 90 V12", 'stroke-dasharray="8 8"'), w=4))
add("t42_altopiano", "Plateau: a flat-topped height", "meseta", "plateau",
    strokes("M4 86 L24 38 H76 L96 86", "M4 86 H96", w=7),
    strokes("M32 48 H68", "M36 58 H64", w=4))
add("t43_lago", "Lake", "lago", "lake",
    '<ellipse cx="50" cy="52" rx="44" ry="30" fill="none" stroke="#000" stroke-width="7"/>',
    strokes("M24 46 Q32 40 40 46 T56 46 T72 46", "M32 62 Q40 56 48 62 T64 62 T80 62", w=4))
add("t44_lago_secco", "Dry lake: a flat cracked pan", "lago seco", "dry lake",
    '<ellipse cx="50" cy="52" rx="44" ry="30" fill="none" stroke="#000" stroke-width="7"/>',
    strokes("M22 48 L38 54 L36 70", "M38 54 L56 46 L72 56 L70 70", "M56 46 L58 30", "M72 56 L84 50", w=4))
add("t45_palude", "Marsh: reeds in shallow water", "pantano", "marsh",
    strokes("M6 74 Q16 66 26 74 T46 74 T66 74 T86 74 T96 74", "M14 88 Q24 80 34 88 T54 88 T74 88", w=5),
    strokes("M30 66 V30", "M30 44 L20 30", "M50 66 V20", "M50 38 L62 24", "M70 66 V36", "M70 48 L80 36", w=5))
add("t46_lastra_roccia", "Rock slab: the track runs on bare flat rock", "losa de roca", "rock slab",
    strokes("M8 70 L20 40 L56 30 L90 42 L94 66 L60 80 Z", w=7),
    strokes("M30 52 L50 58", "M58 44 L74 50", "M46 68 L64 64", w=4))
add("t47_dune_piccole", "Small dunes: a run of low sand hills", "dunas pequeñas", "small dunes",
    strokes("M4 76 Q14 52 26 58 L32 76", "M34 76 Q46 48 60 56 L66 76", "M66 76 Q78 52 90 58 L96 76",
            "M4 86 H96", w=6))
add("t48_dune_alte", "High dunes: tall sand ridges, steep lee faces", "dunas altas", "high dunes",
    filled("M56 90 L46 30 L70 90 Z", "M90 90 L84 44 L96 90 Z"),
    strokes("M4 90 Q20 40 46 30", "M58 90 Q70 50 84 44", "M4 90 H96", w=6))
add("t49_polvere", "Fine dust: powdery ground that hides holes", "polvo fino (fesh-fesh)", "fine dust (fesh-fesh)",
    strokes("M10 74 Q6 54 24 54 Q26 34 46 40 Q60 24 74 40 Q94 38 90 58 Q98 74 80 76 Z", w=6),
    dots([(28, 64), (42, 58), (56, 52), (70, 60), (48, 68), (62, 68), (36, 70), (78, 64)], r=3),
    strokes("M6 90 H94", w=4))
add("t50_neve", "Snow", "nieve", "snow",
    strokes("M50 8 V92", "M14 29 L86 71", "M14 71 L86 29",
            "M40 14 L50 24 L60 14", "M40 86 L50 76 L60 86", w=6),
    strokes("M18 44 L26 34 L20 22", "M82 56 L74 66 L80 78", "M18 56 L26 66 L20 78", "M82 44 L74 34 L80 22", w=4))
add("t51_ghiaccio", "Ice: icicles over a frozen surface", "hielo", "ice",
    strokes("M6 24 H94", w=7),
    filled("M14 26 L20 62 L26 26 Z", "M34 26 L40 80 L46 26 Z", "M54 26 L60 56 L66 26 Z", "M74 26 L80 72 L86 26 Z"))
add("t52_ghiaione", "Scree: loose stones on a slope", "pedrera", "scree",
    strokes("M6 90 L94 18", "M6 90 H94", w=6),
    dots([(30, 62), (48, 52), (66, 36), (56, 68), (76, 58), (84, 44), (40, 76), (70, 78)], r=5))
add("t53_tornante_dx", "Hairpin to the right", "horquilla a la derecha", "right hairpin",
    strokes("M30 94 V42 A20 20 0 0 1 70 42 V74", arrow_head(70, 82, "down", 14), w=8))
add("t54_tornante_sx", "Hairpin to the left", "horquilla a la izquierda", "left hairpin",
    strokes("M70 94 V42 A20 20 0 0 0 30 42 V74", arrow_head(30, 82, "down", 14), w=8))
add("t55_strada_asfaltata", "Asphalt road: edges and centre line", "carretera asfaltada", "asphalt road",
    strokes("M22 6 V94", "M78 6 V94", w=7), strokes(("M50 10 V90", 'stroke-dasharray="12 10"'), w=6))
add("t56_fine_asfalto", "End of asphalt: the road turns to dirt", "fin del asfalto", "end of asphalt",
    strokes("M22 94 V54", "M78 94 V54", ("M22 44 V6", 'stroke-dasharray="1 10"'),
            ("M78 44 V6", 'stroke-dasharray="1 10"'), "M10 50 H90", w=7),
    strokes(("M50 92 V62", 'stroke-dasharray="10 10"'), w=5))
add("t57_inizio_asfalto", "Start of asphalt: the dirt turns to road", "inicio del asfalto", "start of asphalt",
    strokes("M22 6 V46", "M78 6 V46", ("M22 56 V94", 'stroke-dasharray="1 10"'),
            ("M78 56 V94", 'stroke-dasharray="1 10"'), "M10 50 H90", w=7),
    strokes(("M50 8 V38", 'stroke-dasharray="10 10"'), w=5))
add("t58_pista_larga", "Wide track", "pista ancha", "wide track",
    strokes("M12 6 V94", "M88 6 V94", "M30 50 H70", arrow_head(26, 50, "left", 12), arrow_head(74, 50, "right", 12),
            w=7))
add("t59_pista_stretta", "Narrow track", "pista estrecha", "narrow track",
    strokes("M40 6 V94", "M60 6 V94", "M4 50 H24", "M96 50 H76", arrow_head(30, 50, "right", 10),
            arrow_head(70, 50, "left", 10), w=7))
add("t60_piste_parallele", "Parallel tracks side by side", "pistas paralelas", "parallel tracks",
    strokes("M20 94 Q30 50 20 6", "M50 94 Q60 50 50 6", "M80 94 Q90 50 80 6", w=7))
add("t61_molte_piste", "Many tracks: braided wheel lines, pick any", "muchas pistas", "many tracks",
    strokes("M30 94 Q14 50 40 6", "M50 94 Q76 50 50 6", "M72 94 Q34 58 64 6", "M14 94 Q40 40 22 6", w=5))
add("t62_incrocio_piste", "Crossing of tracks", "cruce de pistas", "track crossing",
    strokes("M50 6 V94", "M6 50 H94", w=10))
add("t63_incrocio_a_t", "T-junction", "cruce en T", "T-junction",
    strokes("M6 26 H94", "M50 26 V94", w=10))
add("t64_ondulato", "Corrugations: a washboard surface", "tole ondulada", "corrugations",
    strokes("M6 30 q5 -8 10 0 t10 0 t10 0 t10 0 t10 0 t10 0 t10 0 t10 0 t10 0",
            "M6 50 q5 -8 10 0 t10 0 t10 0 t10 0 t10 0 t10 0 t10 0 t10 0 t10 0",
            "M6 70 q5 -8 10 0 t10 0 t10 0 t10 0 t10 0 t10 0 t10 0 t10 0 t10 0", w=5))
add("t65_buche", "Potholes: many holes in the track", "baches", "potholes",
    strokes("M14 6 V94", "M86 6 V94", w=5),
    '<g fill="#000"><ellipse cx="36" cy="24" rx="12" ry="7"/><ellipse cx="62" cy="44" rx="14" ry="8"/>'
    '<ellipse cx="38" cy="66" rx="13" ry="8"/><ellipse cx="64" cy="84" rx="11" ry="6"/></g>')
add("t66_masso", "Boulder: one big rock by or on the track", "roca aislada", "boulder",
    filled("M10 86 L16 54 L36 30 L64 24 L86 42 L92 86 Z"),
    strokes("M36 30 L48 52 L64 24", "M48 52 L40 84", w=4).replace('stroke="#000"', 'stroke="#ffffff"', 1),
    strokes("M4 88 H96", w=5))
