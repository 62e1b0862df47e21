# Signs tab: road signs met on the route and the speed limits.
from parts import *

ICONS = []


def add(name, title, es, en, *body):
    ICONS.append((name, title, es, en, svg(title, *body)))


for num, limit in [(20, 40), (21, 60), (22, 80), (23, 100), (24, 110), (25, 120), (26, 130)]:
    add(f"s{num}_limite_{limit}", f"Speed limit {limit}", f"límite {limit}", f"speed limit {limit}",
        *speed_limit(limit))

add("s27_divieto_svolta_dx", "No right turn", "prohibido girar a la derecha", "no right turn",
    *prohibition(strokes("M40 80 V46 Q40 36 50 36 H62", w=9), filled(solid_head(76, 36, "right", 11))))
add("s28_divieto_svolta_sx", "No left turn", "prohibido girar a la izquierda", "no left turn",
    *prohibition(strokes("M60 80 V46 Q60 36 50 36 H38", w=9), filled(solid_head(24, 36, "left", 11))))
add("s29_divieto_inversione", "No U-turn", "prohibido el cambio de sentido", "no U-turn",
    *prohibition(strokes("M62 80 V44 A12 12 0 0 0 38 44 V58", w=9), filled(solid_head(38, 74, "down", 11))))
add("s30_obbligo_dritto", "Ahead only", "sentido obligatorio recto", "ahead only",
    *mandatory(white_strokes("M50 84 V38", w=11), filled(solid_head(50, 14, "up", 17), color=WHITE)))
add("s31_obbligo_dx", "Turn right only", "giro obligatorio a la derecha", "turn right only",
    *mandatory(white_strokes("M36 80 V56 Q36 48 46 48 H62", w=11), filled(solid_head(84, 48, "right", 16), color=WHITE)))
add("s32_obbligo_sx", "Turn left only", "giro obligatorio a la izquierda", "turn left only",
    *mandatory(white_strokes("M64 80 V56 Q64 48 54 48 H38", w=11), filled(solid_head(16, 48, "left", 16), color=WHITE)))
add("s33_passaggio_livello_barriere", "Level crossing with barriers", "paso a nivel con barreras",
    "level crossing with barriers",
    *warning('<rect x="22" y="50" width="56" height="12" fill="#ffffff" stroke="#000" stroke-width="4"/>',
             filled("M34 50 H44 V62 H34 Z", "M56 50 H66 V62 H56 Z"),
             strokes("M28 62 V80", "M72 62 V80", w=5)))
add("s34_caduta_massi", "Falling rocks", "desprendimientos", "falling rocks",
    *warning(filled("M22 80 L54 32 V80 Z"), dots([(64, 50), (70, 66), (62, 76)], r=5)))
add("s35_discesa_pericolosa", "Steep descent", "pendiente descendente peligrosa", "steep descent",
    *warning(filled("M22 80 H78 L22 44 Z")))
add("s36_salita_ripida", "Steep climb", "subida empinada", "steep climb",
    *warning(filled("M22 80 H78 V44 Z")))
add("s37_strada_dissestata", "Uneven road", "firme irregular", "uneven road",
    *warning(strokes("M18 76 Q26 60 34 76 Q42 60 50 76 Q58 60 66 76 Q74 60 82 76", w=6)))
add("s38_dosso", "Hump", "badén", "bump",
    *warning(filled("M16 80 Q50 34 84 80 Z")))
add("s39_strettoia", "Road narrows", "estrechamiento", "narrow passage",
    *warning(strokes("M38 82 V66 L42 58 V40", "M62 82 V66 L58 58 V40", w=6)))
add("s40_doppio_senso", "Two-way traffic", "circulación en dos sentidos", "two-way traffic",
    *warning(strokes("M40 80 V52", "M60 46 V74", w=6), filled(solid_head(40, 40, "up", 8), solid_head(60, 84, "down", 8))))
add("s41_semaforo", "Traffic lights", "semáforo", "traffic lights",
    *warning('<rect x="40" y="34" width="20" height="50" rx="4" fill="#000"/>',
             circle(50, 43, 5, fill=RED, stroke=None), circle(50, 59, 5, fill=YELLOW, stroke=None),
             circle(50, 75, 5, fill="#2a9d3a", stroke=None)))
add("s42_pedoni", "Pedestrians", "peatones", "pedestrians",
    *warning(circle(50, 40, 6, fill="#000", stroke=None),
             strokes("M50 48 V64", "M40 58 L50 50 L60 58", "M50 64 L42 80", "M50 64 L58 80", w=6)))
add("s43_altri_pericoli", "Other danger", "otros peligros", "other danger",
    *warning(filled("M45 36 H55 L53 66 H47 Z"), circle(50, 76, 5, fill="#000", stroke=None)))
add("s44_divieto_sosta", "No parking", "estacionamiento prohibido", "no parking",
    circle(50, 50, 45, fill=BLUE, stroke=RED, w=10),
    f'<path d="M20 20 L80 80" fill="none" stroke="{RED}" stroke-width="9"/>')
add("s45_divieto_fermata", "No stopping", "parada prohibida", "no stopping",
    circle(50, 50, 45, fill=BLUE, stroke=RED, w=10),
    f'<path d="M20 20 L80 80 M80 20 L20 80" fill="none" stroke="{RED}" stroke-width="9"/>')
add("s46_parcheggio", "Parking", "aparcamiento", "parking",
    *info_square(text(50, 76, 68, "P", fill=WHITE)))
add("s47_ospedale", "Hospital sign", "hospital", "hospital",
    *info_square(text(50, 76, 68, "H", fill=WHITE)))
add("s48_fine_diritto_precedenza", "End of priority road", "fin de prioridad", "end of priority",
    '<path d="M50 5 L95 50 L50 95 L5 50 Z" fill="#ffffff" stroke="#000" stroke-width="4"/>',
    '<path d="M50 22 L78 50 L50 78 L22 50 Z" fill="#f5c400"/>',
    strokes("M30 70 L70 30", w=8))
add("s49_curva_doppia", "Double bend", "curvas peligrosas", "double bend",
    *warning(strokes("M44 82 V72 Q44 62 54 60 Q62 58 62 50 Q62 42 52 40", w=7),
             filled(solid_head(46, 30, "left", 8))))
add("s50_guado", "Ford ahead", "vado", "ford",
    *warning(strokes("M24 66 Q31 60 38 66 T52 66 T66 66 T80 66", "M26 78 Q33 72 40 78 T54 78 T68 78 T78 78",
                     w=5),
             filled("M34 52 H66 L60 42 H40 Z")))
add("s51_vento_laterale", "Side wind", "viento lateral", "side wind",
    *warning(strokes("M34 82 V40", w=5),
             filled("M34 40 L72 46 V58 L34 62 Z")))
