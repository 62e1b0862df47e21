# POI tab: man-made and natural landmarks along the route.
from parts import *

ICONS = []


def add(name, title, es, en, *body):
    ICONS.append((name, title, es, en, svg(title, *body)))


add("p22_galleria", "Tunnel", "túnel", "tunnel",
    strokes("M8 90 V50 A42 42 0 0 1 92 50 V90", "M2 90 H98", w=7),
    filled("M26 90 V56 A24 24 0 0 1 74 56 V90 Z"))
add("p23_oleodotto", "Pipeline", "oleoducto", "pipeline",
    strokes("M4 38 H96", "M4 58 H96", w=6),
    strokes("M28 30 V66", "M72 30 V66", w=6),
    strokes("M18 58 L12 88", "M18 58 L24 88", "M82 58 L76 88", "M82 58 L88 88", w=5))
add("p24_pala_eolica", "Wind turbine", "aerogenerador", "wind turbine",
    filled("M47 38 H53 L56 94 H44 Z"),
    strokes("M50 32 L50 4", "M50 32 L74 46", "M50 32 L26 46", w=7),
    circle(50, 32, 6, fill="#000", stroke=None))
add("p25_frontiera", "Border crossing: a barrier on the border line", "frontera", "border",
    strokes(("M56 4 V96", 'stroke-dasharray="14 6 2 6" stroke-width="6" stroke-linecap="butt"'), "M16 90 V40",
            "M4 90 H30", w=7),
    '<rect x="16" y="36" width="78" height="14" fill="#ffffff" stroke="#000" stroke-width="5"/>',
    filled("M32 36 H44 V50 H32 Z", "M58 36 H70 V50 H58 Z", "M82 36 H94 V50 H82 Z"))
add("p26_dogana", "Customs post", "aduana", "customs",
    strokes("M10 92 V48 H70 V92", "M4 92 H96", "M6 48 H74", "M82 92 V14", w=7),
    '<path d="M82 16 H98 V30 H82 Z" fill="#000"/>',
    '<rect x="30" y="62" width="20" height="30" fill="#000"/>')
add("p27_ometto_pietre", "Cairn: a pile of stones marking the way", "hito de piedras", "cairn",
    '<g fill="#000"><ellipse cx="50" cy="84" rx="34" ry="9"/><ellipse cx="50" cy="66" rx="25" ry="8"/>'
    '<ellipse cx="50" cy="49" rx="18" ry="7"/><ellipse cx="50" cy="34" rx="12" ry="6"/>'
    '<ellipse cx="50" cy="21" rx="7" ry="5"/></g>')
add("p28_castello", "Castle", "castillo", "castle",
    strokes("M26 92 V20 H34 V28 H46 V20 H54 V28 H66 V20 H74 V92", "M8 92 H92", w=6),
    filled("M42 92 V70 A8 8 0 0 1 58 70 V92 Z"),
    '<rect x="46" y="40" width="8" height="14" fill="#000"/>')
add("p29_fortino", "Fort: walled enclosure", "fuerte", "fort",
    strokes("M6 90 V44 H14 V52 H26 V44 H34 V52 H46 V44 H54 V52 H66 V44 H74 V52 H86 V44 H94 V90 Z", w=6),
    filled("M40 90 V74 A10 10 0 0 1 60 74 V90 Z"))
add("p30_moschea", "Mosque", "mezquita", "mosque",
    strokes("M16 92 V56 H64 V92", "M4 92 H96", "M82 92 V24", "M76 24 H88", w=6),
    filled("M16 56 Q16 26 40 22 Q64 26 64 56 Z", "M82 6 L88 22 H76 Z"))
add("p31_torre", "Tower", "torre", "tower",
    strokes("M36 92 L40 28 H60 L64 92", "M30 28 H70 V16 H30 Z", "M20 92 H80", w=6),
    '<rect x="46" y="44" width="8" height="12" fill="#000"/>')
add("p32_diga", "Dam", "presa", "dam",
    filled("M36 14 H56 L74 92 H36 Z"),
    strokes("M4 30 Q10 26 16 30 T28 30", "M4 46 Q10 42 16 46 T28 46", "M4 62 Q10 58 16 62 T28 62", "M80 92 H96",
            w=5))
add("p33_cava", "Quarry: stepped rock faces", "cantera", "quarry",
    strokes("M4 24 H26 V40 H46 V56 H66 V72 H96", w=7),
    strokes("M26 40 L8 92", "M46 56 L34 92", "M66 72 L60 92", w=4))
add("p34_miniera", "Mine", "mina", "mine",
    strokes("M18 86 L72 32", "M82 86 L28 32", w=8),
    strokes("M52 18 Q76 22 84 44", "M48 18 Q24 22 16 44", w=7))
add("p35_fabbrica", "Factory", "fábrica", "factory",
    strokes("M6 92 V50 L26 36 V50 L46 36 V50 L66 36 V92 Z", "M74 92 V14 H88 V92", "M2 92 H98", w=6),
    filled("M16 64 H28 V76 H16 Z", "M40 64 H52 V76 H40 Z"))
add("p36_silo", "Silos", "silos", "silos",
    strokes("M14 92 V34 Q14 20 30 20 Q46 20 46 34 V92", "M54 92 V44 Q54 30 70 30 Q86 30 86 44 V92",
            "M4 92 H96", w=6),
    strokes("M14 52 H46", "M14 72 H46", "M54 60 H86", "M54 78 H86", w=4))
add("p37_mulino", "Windmill", "molino de viento", "windmill",
    strokes("M34 92 L40 42 H60 L66 92 Z", "M20 92 H80", "M50 36 L14 4", "M50 36 L86 4", "M50 36 L16 70",
            "M50 36 L84 70", w=6),
    circle(50, 36, 6, fill="#000", stroke=None))
add("p38_fattoria", "Farm: a barn", "granja", "farm",
    strokes("M12 92 V44 L30 22 H70 L88 44 V92 Z", "M36 92 V58 H64 V92", "M36 58 L64 92", "M64 58 L36 92",
            "M4 92 H96", w=6))
add("p39_recinto_animali", "Animal pen", "corral", "animal pen",
    '<ellipse cx="50" cy="60" rx="42" ry="26" fill="none" stroke="#000" stroke-width="5"/>',
    strokes("M8 60 V44", "M26 38 V24", "M50 34 V18", "M74 38 V24", "M92 60 V44", "M26 84 V70", "M50 88 V74",
            "M74 84 V70", w=6))
add("p40_capanna", "Hut", "cabaña", "hut",
    strokes("M8 88 L50 18 L92 88", "M22 62 H78", "M2 88 H98", w=7),
    filled("M42 88 V70 H58 V88 Z"))
add("p41_pista_atterraggio", "Airstrip", "pista de aterrizaje", "airstrip",
    filled("M47 8 Q50 4 53 8 V36 L92 54 V62 L53 52 V76 L66 86 V92 L50 88 L34 92 V86 L47 76 V52 L8 62 V54 "
           "L47 36 Z"))
add("p42_relitto", "Wreck: an overturned, abandoned vehicle", "chatarra", "wreck",
    strokes("M8 70 V52 H92 V70 Z", "M22 70 L32 88 H68 L78 70", w=6),
    circle(28, 38, 10, fill="#000", stroke=None), circle(72, 38, 10, fill="#000", stroke=None),
    strokes("M2 90 H98", "M40 52 L46 62 L42 70", "M12 24 L20 30", "M88 24 L80 30", w=4))
add("p43_palo_segnale", "Marker post", "poste de señalización", "marker post",
    strokes("M50 6 V92", "M30 92 H70", w=7),
    '<rect x="40" y="10" width="20" height="40" fill="#ffffff" stroke="#000" stroke-width="5"/>',
    filled("M40 20 H60 V30 H40 Z", "M40 40 H60 V50 H40 Z"))
add("p44_cippo", "Milestone", "mojón", "milestone",
    strokes("M24 92 V34 Q24 12 50 12 Q76 12 76 34 V92", "M10 92 H90", w=7),
    text(50, 62, 24, "km"))
add("p45_cartello", "Signpost", "poste indicador", "signpost",
    strokes("M30 92 V12", "M14 92 H46", w=7),
    filled("M30 16 H80 L92 28 L80 40 H30 Z", "M30 50 H80 L92 62 L80 74 H30 Z"))
add("p46_monumento", "Monument", "monumento", "monument",
    filled("M42 8 H58 L62 72 H38 Z"),
    strokes("M26 80 H74", "M16 92 H84", w=8))
add("p47_abbeveratoio", "Water trough", "abrevadero", "water trough",
    strokes("M6 44 H94 L84 78 H16 Z", "M24 78 V92", "M76 78 V92", w=6),
    strokes("M18 56 Q26 50 34 56 T50 56 T66 56 T82 56", w=4))
add("p48_sorgente", "Spring", "manantial", "spring",
    strokes("M6 86 H94", w=6),
    strokes("M50 80 V40", "M50 44 Q36 24 22 40", "M50 44 Q64 24 78 40", "M50 56 Q38 44 30 60",
            "M50 56 Q62 44 70 60", w=5),
    filled("M50 6 Q60 20 60 26 A10 10 0 0 1 40 26 Q40 20 50 6 Z"))
add("p49_oasi", "Oasis: palms by a pool", "oasis", "oasis",
    strokes("M36 70 Q40 46 32 26", "M32 26 Q18 14 4 24", "M32 26 Q30 8 16 4", "M32 26 Q46 6 62 10",
            "M32 26 Q52 20 64 34", w=5),
    '<ellipse cx="56" cy="82" rx="38" ry="10" fill="#000"/>')
add("p50_tomba", "Tomb with a dome", "tumba", "tomb",
    strokes("M18 92 V52 H82 V92", "M4 92 H96", w=6),
    filled("M18 52 Q18 20 50 18 Q82 20 82 52 Z", "M40 92 V70 A10 10 0 0 1 60 70 V92 Z"))
add("p51_ciminiera", "Chimney stack", "chimenea", "chimney",
    strokes("M38 92 L44 32 H60 L66 92", "M24 92 H80", w=7),
    strokes("M52 24 Q44 14 56 8 Q70 2 84 8", w=5),
    strokes("M40 56 H64", w=4))
add("p52_pannelli_solari", "Solar panels", "placas solares", "solar panels",
    strokes("M12 62 L28 22 H88 L72 62 Z", "M20 42 H80", "M48 22 L32 62", "M68 22 L52 62", "M42 62 V92",
            "M62 62 V92", "M22 92 H82", w=5))
add("p53_pompa_acqua", "Water pump", "bomba de agua", "water pump",
    strokes("M40 92 V30 H60 V92", "M60 44 H84 V58", "M40 34 L16 14", "M24 92 H76", w=7),
    filled("M80 62 Q84 70 84 72 A4 4 0 0 1 76 72 Q76 70 80 62 Z"))
add("p54_sbarra", "Boom barrier", "barrera", "barrier",
    strokes("M16 92 V40", "M4 92 H28", w=7),
    '<rect x="16" y="36" width="80" height="14" fill="#ffffff" stroke="#000" stroke-width="5"/>',
    filled("M32 36 H44 V50 H32 Z", "M56 36 H68 V50 H56 Z", "M80 36 H92 V50 H80 Z"))
add("p55_filo_spinato", "Barbed wire", "alambre de espino", "barbed wire",
    strokes("M4 38 H96", "M4 66 H96", "M16 20 V86", "M84 20 V86", w=5),
    strokes("M34 30 L42 46", "M42 30 L34 46", "M58 30 L66 46", "M66 30 L58 46",
            "M34 58 L42 74", "M42 58 L34 74", "M58 58 L66 74", "M66 58 L58 74", w=4))
add("p56_cabina_elettrica", "Electric substation", "subestación eléctrica", "substation",
    '<rect x="12" y="22" width="76" height="70" rx="4" fill="none" stroke="#000" stroke-width="7"/>',
    filled("M56 30 L32 62 H48 L42 86 L68 50 H52 Z"))
add("p57_terrapieno", "Embankment: the track runs on a raised bank", "terraplén", "embankment",
    strokes("M4 80 L28 40 H72 L96 80", "M4 88 H96", w=7),
    strokes("M14 74 L22 66", "M22 62 L30 54", "M86 74 L78 66", "M78 62 L70 54", w=4),
    strokes(("M32 40 H68", 'stroke-dasharray="6 6"'), w=4))
add("p58_faro", "Lighthouse", "faro", "lighthouse",
    strokes("M38 92 L42 34 H58 L62 92", "M24 92 H76", "M40 26 H60", w=6),
    filled("M42 18 H58 V30 H42 Z", "M40 50 H60 L61 62 H39 Z"),
    strokes("M30 20 L8 12", "M30 28 L8 34", "M70 20 L92 12", "M70 28 L92 34", w=5))
add("p59_citta", "Town: tall buildings", "ciudad", "town",
    strokes("M6 92 V48 H28 V92", "M28 92 V16 H54 V92", "M54 92 V36 H80 V92", "M80 92 V58 H94 V92", "M2 92 H98",
            w=5),
    filled("M34 26 H40 V34 H34 Z", "M44 26 H50 V34 H44 Z", "M34 44 H40 V52 H34 Z", "M44 44 H50 V52 H44 Z",
           "M60 46 H66 V54 H60 Z", "M70 46 H76 V54 H70 Z", "M12 58 H22 V66 H12 Z"))
add("p60_ristorante", "Restaurant", "restaurante", "restaurant",
    strokes("M34 8 V92", "M22 8 V28 Q22 40 34 40 Q46 40 46 28 V8", "M66 92 V8 Q82 16 80 48 H66", w=6))
