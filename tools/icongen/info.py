# Info tab: organisation and control marks, waypoints, speed zones, services.
from parts import *

ICONS = []


def add(name, title, es, en, *body):
    ICONS.append((name, title, es, en, svg(title, *body)))


def waypoint(name, kind, title):
    add(name, title, kind.lower(), kind.lower(),
        '<rect x="6" y="20" width="88" height="60" rx="8" fill="none" stroke="#000" stroke-width="7"/>',
        text(50, 59, 26, kind))


SPANNER = ('<g transform="translate(50 50) rotate(-45) scale(0.7) translate(-50 -50)" fill="#000">'
           '<rect x="43" y="40" width="14" height="56" rx="5"/>'
           '<path d="M28 6 V26 A22 22 0 0 0 72 26 V6 H60 V24 A10 10 0 0 1 40 24 V6 Z"/></g>')

add("i17_inizio_settore_selettivo", "Start of the selective section", "inicio del sector selectivo",
    "start of selective section",
    strokes("M14 94 V8", ("M14 12 H56 L46 26 L56 40 H14", 'fill="#000" stroke-width="4"'), w=7),
    text(70, 88, 30, "SS"))
add("i18_fine_settore_selettivo", "Finish of the selective section", "fin del sector selectivo",
    "finish of selective section",
    strokes("M14 94 V8", w=7),
    '<rect x="14" y="10" width="44" height="32" fill="#ffffff" stroke="#000" stroke-width="4"/>',
    filled("M14 10 H25 V21 H14 Z", "M36 10 H47 V21 H36 Z", "M25 21 H36 V32 H25 Z", "M47 21 H58 V32 H47 Z",
           "M14 32 H25 V42 H14 Z", "M36 32 H47 V42 H36 Z"),
    text(70, 88, 30, "SS"))
add("i19_fine_neutralizzazione", "End of neutralisation", "fin de la neutralización", "end of neutralisation",
    circle(50, 50, 42), text(50, 68, 50, "N"), slash(w=6))
add("i20_trasferimento", "Transfer (liaison) section", "enlace", "transfer",
    *ring_word("TR"))
add("i21_fine_trasferimento", "End of the transfer section", "fin del enlace", "end of transfer",
    *ring_word("TR"), slash(w=6))
add("i22_elicottero", "Helicopter", "helicóptero", "helicopter",
    strokes("M12 18 H88", "M50 18 V30", "M64 46 L92 38", "M92 28 V48", "M22 76 H70", "M34 64 V76", "M58 64 V76",
            w=6),
    '<ellipse cx="44" cy="48" rx="24" ry="16" fill="#000"/>')
add("i23_eliporto", "Helipad", "helipuerto", "helipad",
    circle(50, 50, 42), text(50, 68, 50, "H"))
add("i24_polizia", "Police", "policía", "police",
    strokes("M50 6 L88 18 Q90 62 50 94 Q10 62 12 18 Z", w=6),
    filled("M50 26 L56 42 H73 L59 52 L64 69 L50 59 L36 69 L41 52 L27 42 H44 Z"))
waypoint("i25_wpn", "WPN", "Waypoint WPN")
waypoint("i26_wpp", "WPP", "Waypoint WPP")
add("i27_parco_chiuso", "Parc fermé: closed vehicle park", "parque cerrado", "parc fermé",
    text(34, 74, 64, "P"),
    strokes("M68 48 V36 A12 12 0 0 1 92 36 V48", w=6),
    '<rect x="62" y="48" width="36" height="32" rx="4" fill="#000"/>')
add("i28_ristoro", "Refreshment point", "avituallamiento", "refreshment",
    strokes("M18 44 H70 V66 Q70 86 50 86 H38 Q18 86 18 66 Z", "M70 50 Q90 50 88 62 Q86 72 70 70",
            "M32 34 Q26 26 32 18", "M46 34 Q40 26 46 18", "M60 34 Q54 26 60 18", "M10 94 H78", w=6))
add("i29_acqua_potabile", "Drinking water", "agua potable", "drinking water",
    filled("M50 8 Q78 46 78 62 A28 28 0 0 1 22 62 Q22 46 50 8 Z"),
    strokes("M36 62 Q36 74 48 78", w=5).replace('stroke="#000"', 'stroke="#ffffff"', 1))
add("i30_radio", "Radio point", "punto de radio", "radio point",
    strokes("M50 40 L34 94", "M50 40 L66 94", "M40 74 H60",
            "M34 30 A20 20 0 0 1 34 8", "M66 30 A20 20 0 0 0 66 8",
            "M22 38 A32 32 0 0 1 22 0", "M78 38 A32 32 0 0 0 78 0", w=6),
    circle(50, 20, 8, fill="#000", stroke=None))
add("i31_ambulanza", "Ambulance", "ambulancia", "ambulance",
    strokes("M6 74 V34 H62 L80 50 H94 V74 Z", w=6),
    filled("M28 40 H38 V50 H48 V60 H38 V70 H28 V60 H18 V50 H28 Z"),
    circle(26, 78, 9, fill="#ffffff", stroke="#000", w=6), circle(76, 78, 9, fill="#ffffff", stroke="#000", w=6))
add("i32_controllo_timbro", "Stamp control: the card is stamped", "control de sello", "stamp control",
    strokes("M40 48 V30 A10 10 0 1 1 60 30 V48", "M20 48 H80 V66 H20 Z", "M14 86 H86", w=7),
    filled("M24 74 H76 V80 H24 Z"))
add("i33_controllo_velocita", "Speed check", "control de velocidad", "speed check",
    strokes("M10 76 A40 40 0 1 1 90 76", "M50 70 L72 34", w=7),
    strokes("M18 54 L26 56", "M30 30 L36 36", "M50 20 V28", "M70 30 L64 36", "M82 54 L74 56", w=5),
    circle(50, 70, 8, fill="#000", stroke=None))
add("i34_raggruppamento", "Regroup: vehicles gather and wait", "reagrupamiento", "regroup",
    circle(50, 50, 12, fill="#000", stroke=None),
    strokes("M8 8 L30 30", "M92 8 L70 30", "M8 92 L30 70", "M92 92 L70 70", w=7),
    filled("M36 36 L20 32 L32 20 Z", "M64 36 L68 20 L80 32 Z", "M36 64 L32 80 L20 68 Z", "M64 64 L80 68 L68 80 Z"))
add("i35_assistenza_vietata", "No service here", "asistencia prohibida", "no service",
    SPANNER, circle(50, 50, 44, w=6), slash(w=7, falling=True))
add("i36_rifornimento_vietato", "No refuelling here", "repostaje prohibido", "no refuelling",
    strokes("M30 26 H56 V76 H30 Z", "M56 46 H64 V68 Q64 74 70 74 Q74 74 74 68 V40 L66 32", "M24 76 H62", w=6),
    circle(50, 50, 44, w=6), slash(w=7, falling=True))
add("i37_sos", "Emergency: SOS point", "punto SOS", "SOS point",
    *word_box("SOS", 30))
add("i38_cronometro", "Timing point: a stopwatch", "cronometraje", "timing point",
    circle(50, 58, 34, fill="#000", stroke=None),
    strokes("M50 58 V36", "M50 58 L64 66", w=6).replace('stroke="#000"', 'stroke="#ffffff"', 1),
    strokes("M40 10 H60", "M50 10 V24", "M78 26 L86 18", "M22 26 L14 18", w=7))
add("i39_bandiera_rossa", "Red flag: stop at once", "bandera roja", "red flag",
    strokes("M20 94 V8", w=7),
    '<path d="M20 12 H84 V52 H20 Z" fill="#c8102e" stroke="#000" stroke-width="4" stroke-linejoin="round"/>')
add("i40_bandiera_gialla", "Yellow flag: danger ahead, slow down", "bandera amarilla", "yellow flag",
    strokes("M20 94 V8", w=7),
    '<path d="M20 12 H84 V52 H20 Z" fill="#f5c400" stroke="#000" stroke-width="4" stroke-linejoin="round"/>')
add("i41_bivacco", "Bivouac: the night camp of the rally", "vivac", "bivouac",
    strokes("M6 88 L44 28 L82 88 Z", "M44 88 L34 62 H54 Z", "M2 88 H98", w=6),
    filled("M78 8 A14 14 0 1 0 92 28 A11 11 0 1 1 78 8 Z"))
add("i42_zona_assistenza", "Service park", "parque de asistencia", "service park",
    '<rect x="6" y="6" width="88" height="88" rx="12" fill="none" stroke="#000" stroke-width="7"/>', SPANNER)
add("i43_ospedale", "Hospital", "hospital", "hospital",
    strokes("M10 92 V30 H90 V92", "M4 92 H96", w=7),
    filled("M42 40 H58 V54 H72 V70 H58 V84 H42 V70 H28 V54 H42 Z"),
    strokes("M30 30 V16 H70 V30", w=5))
