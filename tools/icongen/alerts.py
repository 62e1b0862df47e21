# Alerts tab: the roadbook abbreviations, dangers and actions for the rider.
from parts import *

ICONS = []


def add(name, title, es, en, *body):
    ICONS.append((name, title, es, en, svg(title, *body)))


def word(name, abbr, title, es, en):
    add(name, title, es, en, *word_box(abbr))


word("a14_l_sinistra", "L", "L: turn left", "L izquierda", "L left")
word("a15_r_destra", "R", "R: turn right", "R derecha", "R right")
word("a16_kl_tenere_sinistra", "KL", "KL: keep left", "KL mantener izquierda", "KL keep left")
word("a17_kr_tenere_destra", "KR", "KR: keep right", "KR mantener derecha", "KR keep right")
word("a18_so_dritto", "SO", "SO: straight on", "SO recto", "SO straight on")
word("a19_att_attenzione", "ATT", "ATT: attention", "ATT atención", "ATT attention")
word("a20_ut_inversione", "UT", "UT: U-turn", "UT media vuelta", "UT U-turn")
word("a21_btw_tra", "BTW", "BTW: between two features", "BTW entre", "BTW between")
word("a22_on_in_pista", "ON", "ON: on the track", "ON en la pista", "ON on track")
word("a23_off_fuori_pista", "OFF", "OFF: off the track", "OFF fuera de pista", "OFF off track")
word("a24_cap_rotta", "CAP", "CAP: follow the compass heading", "CAP rumbo", "CAP heading")
word("a25_x_incrocio", "X", "X: crossroads", "X cruce", "X crossroads")
word("a26_y_bivio", "Y", "Y: fork", "Y bifurcación", "Y fork")
word("a27_t_incrocio_a_t", "T", "T: T-junction", "T cruce en T", "T T-junction")
word("a28_par_parallela", "PAR", "PAR: parallel to a feature", "PAR paralelo", "PAR parallel")

add("a29_non_tagliare", "Do not cut the bend", "no cortar", "do not cut",
    strokes("M24 94 V52 Q24 20 56 20 H92", w=8),
    strokes(("M30 86 L84 26", 'stroke-dasharray="8 8"'), w=5),
    strokes("M42 36 L74 68", "M74 36 L42 68", w=10))
add("a30_seguire_pista", "Follow the track", "seguir la pista", "follow the track",
    strokes("M20 94 V6", "M80 94 V6", w=5),
    strokes("M50 86 V24", arrow_head(50, 16, "up", 16), w=8))
add("a31_lasciare_pista", "Leave the track here", "dejar la pista", "leave the track",
    strokes("M30 94 V6", w=6),
    strokes("M30 70 Q30 40 70 30", arrow_head(82, 28, "right", 13), w=8))
add("a32_persone", "People on the track", "personas", "people",
    circle(50, 18, 10, fill="#000", stroke=None),
    strokes("M50 32 V62", "M30 46 L50 36 L70 46", "M50 62 L36 90", "M50 62 L64 90", w=8))
add("a33_spettatori", "Spectators", "espectadores", "spectators",
    dots([(22, 40), (50, 30), (78, 40)], r=10),
    filled("M6 88 Q6 56 22 56 Q38 56 38 88 Z", "M34 88 Q34 46 50 46 Q66 46 66 88 Z",
           "M62 88 Q62 56 78 56 Q94 56 94 88 Z"))
add("a34_animali", "Animals on the track", "animales", "animals",
    strokes("M20 40 H66 Q72 40 72 48 V60 H20 Z", "M24 60 V88", "M36 60 V88", "M58 60 V88", "M68 60 V88",
            "M20 44 L10 62", "M70 42 L80 24 L92 30", "M76 24 L78 14", w=6),
    filled("M80 22 L94 28 L90 36 L78 34 Z"))
add("a35_traffico", "Traffic: vehicles both ways", "tráfico", "traffic",
    strokes("M34 90 V20", arrow_head(34, 10, "up", 14), "M66 10 V80", arrow_head(66, 90, "down", 14), w=8))
add("a36_curva_cieca", "Blind bend: what follows cannot be seen", "curva ciega", "blind bend",
    strokes("M22 94 V50 Q22 22 50 22 H74", arrow_head(84, 22, "right", 12), w=8),
    strokes("M42 72 Q66 50 90 72 Q66 94 42 72 Z", "M44 92 L88 52", w=5),
    circle(66, 72, 7, fill="#000", stroke=None))
add("a37_salto", "Jump: the vehicle leaves the ground", "salto", "jump",
    strokes("M4 84 H30 L48 64", "M70 84 H96", w=7),
    strokes(("M50 58 Q66 20 86 70", 'stroke-dasharray="7 7"'), w=5),
    filled(solid_head(88, 78, "down", 8)))
add("a38_buca_nascosta", "Hidden hole", "agujero escondido", "hidden hole",
    strokes("M4 60 H34", "M66 60 H96", w=7),
    filled("M34 60 Q50 94 66 60 Z"),
    text(50, 44, 40, "?"))
add("a39_veloce", "Fast: a stretch to keep the pace", "rápido", "fast",
    strokes("M20 56 L50 26 L80 56", "M20 84 L50 54 L80 84", w=10))
add("a40_a_vista", "Navigate by sight", "a la vista", "by sight",
    strokes("M6 50 Q50 6 94 50 Q50 94 6 50 Z", w=7),
    circle(50, 50, 14, fill="#000", stroke=None))
add("a41_strada_chiusa", "Road closed", "camino cerrado", "road closed",
    '<rect x="6" y="34" width="88" height="26" fill="#ffffff" stroke="#000" stroke-width="6"/>',
    filled("M20 34 H34 L22 60 H8 Z", "M48 34 H62 L50 60 H36 Z", "M76 34 H90 L78 60 H64 Z"),
    strokes("M18 60 V92", "M82 60 V92", w=7))
add("a42_deviazione", "Detour round an obstacle", "desvío", "detour",
    filled("M30 40 H60 V60 H30 Z"),
    strokes("M46 94 V82 Q46 74 60 72 Q84 68 84 50 Q84 32 60 28 Q46 26 46 18 V12", arrow_head(46, 8, "up", 12),
            w=7))
add("a43_sole_controluce", "Sun in the eyes", "sol de frente", "sun glare",
    circle(50, 50, 16, fill="#000", stroke=None),
    strokes("M50 6 V22", "M50 78 V94", "M6 50 H22", "M78 50 H94",
            "M19 19 L30 30", "M70 70 L81 81", "M19 81 L30 70", "M70 30 L81 19", w=6))
add("a44_pista_interrotta", "Track cut: it ends ahead", "pista cortada", "track cut",
    strokes("M30 94 V56", "M70 94 V56", w=7),
    strokes("M14 50 L26 38 L38 52 L50 38 L62 52 L74 38 L86 50", w=6),
    strokes(("M30 30 V8", 'stroke-dasharray="1 9"'), ("M70 30 V8", 'stroke-dasharray="1 9"'), w=6))
