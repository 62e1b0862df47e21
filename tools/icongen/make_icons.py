#!/usr/bin/env python3
"""Writes the generated roadbook symbols to resources/svg/icons and the table of their labels
in Spanish and English to resources/i18n/icon_labels.json.

    python3 tools/icongen/make_icons.py [--check]

The symbols drawn by hand in resources/svg/icons are left alone; their labels are listed
here so the table covers the whole shipped set. --check only reports files that differ.
"""
import json
import os
import re
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
sys.dont_write_bytecode = True  # keep the source folder clean
sys.path.insert(0, HERE)

import alerts  # noqa: E402
import info  # noqa: E402
import poi  # noqa: E402
import signs  # noqa: E402
import terrain  # noqa: E402

ROOT = os.path.dirname(os.path.dirname(HERE))
ICON_DIR = os.path.join(ROOT, "resources", "svg", "icons")
TABLE = os.path.join(ROOT, "resources", "i18n", "icon_labels.json")

# Labels of the hand-drawn symbols: Italian label → (Spanish, English).
HAND_DRAWN = {
    "ferrovia": ("vía férrea", "railway"),
    "pericolo 1": ("peligro 1", "danger 1"),
    "pericolo 2": ("peligro 2", "danger 2"),
    "pericolo 3": ("peligro 3", "danger 3"),
    "attenzione": ("atención", "caution"),
    "stop": ("stop", "stop"),
    "tenere sinistra": ("mantener izquierda", "keep left"),
    "tenere destra": ("mantener derecha", "keep right"),
    "strettoia": ("estrechamiento", "narrow passage"),
    "cresta cieca": ("cresta ciega", "blind crest"),
    "importante": ("importante", "important"),
    "divieto sorpasso inizio": ("prohibido adelantar: inicio", "no overtaking: start"),
    "divieto sorpasso fine": ("prohibido adelantar: fin", "no overtaking: end"),
    "rallentare": ("reducir la velocidad", "slow down"),
    "carburante": ("combustible", "fuel"),
    "controllo passaggio": ("control de paso", "passage control"),
    "partenza": ("salida", "start"),
    "arrivo": ("llegada", "finish"),
    "zona velocita inizio": ("zona de velocidad: inicio", "speed zone: start"),
    "zona velocita fine": ("zona de velocidad: fin", "speed zone: end"),
    "wpm": ("wpm", "wpm"),
    "wpv": ("wpv", "wpv"),
    "wps": ("wps", "wps"),
    "wpe": ("wpe", "wpe"),
    "wpc": ("wpc", "wpc"),
    "neutralizzazione": ("neutralización", "neutralisation"),
    "controllo orario": ("control horario", "time control"),
    "azzeramento": ("puesta a cero", "trip reset"),
    "medico": ("médico", "medical"),
    "assistenza": ("asistencia", "service"),
    "paese": ("pueblo", "village"),
    "casa": ("casa", "house"),
    "rudere": ("ruina", "ruin"),
    "ponte sopra": ("puente por encima", "bridge over"),
    "ponte sotto": ("puente por debajo", "bridge under"),
    "linea elettrica": ("línea eléctrica", "power line"),
    "traliccio": ("torre eléctrica", "pylon"),
    "antenna": ("antena", "antenna"),
    "pozzo": ("pozo", "well"),
    "serbatoio": ("depósito de agua", "water tank"),
    "albero": ("árboles", "trees"),
    "albero isolato": ("árbol aislado", "isolated tree"),
    "cimitero": ("cementerio", "cemetery"),
    "chiesa": ("iglesia", "church"),
    "recinzione": ("valla", "fence"),
    "cancello": ("portón", "gate"),
    "griglia bestiame": ("paso canadiense", "cattle grid"),
    "muro": ("muro", "wall"),
    "pneumatici": ("neumáticos", "tyres"),
    "accampamento": ("campamento", "camp"),
    "dare precedenza": ("ceda el paso", "give way"),
    "rotatoria": ("glorieta", "roundabout"),
    "senso vietato": ("dirección prohibida", "no entry"),
    "senso unico": ("sentido único", "one way"),
    "limite 30": ("límite 30", "speed limit 30"),
    "limite 50": ("límite 50", "speed limit 50"),
    "limite 70": ("límite 70", "speed limit 70"),
    "limite 90": ("límite 90", "speed limit 90"),
    "incrocio": ("cruce", "crossroads"),
    "passaggio livello": ("paso a nivel", "level crossing"),
    "divieto transito": ("circulación prohibida", "no vehicles"),
    "curva pericolosa dx": ("curva peligrosa a la derecha", "dangerous bend right"),
    "curva pericolosa sx": ("curva peligrosa a la izquierda", "dangerous bend left"),
    "strada sdrucciolevole": ("pavimento deslizante", "slippery road"),
    "lavori": ("obras", "roadworks"),
    "fine limiti": ("fin de prohibiciones", "end of limits"),
    "diritto precedenza": ("calzada con prioridad", "priority road"),
    "attraversamento animali": ("paso de animales", "animals crossing"),
    "dosso": ("badén", "bump"),
    "cunetta": ("hondonada", "dip"),
    "compressione": ("compresión", "compression"),
    "fosso": ("zanja", "ditch"),
    "buca": ("agujero", "hole"),
    "solchi": ("roderas", "ruts"),
    "pietre": ("piedras", "stones"),
    "rocce": ("rocas", "rocks"),
    "sabbia": ("arena", "sand"),
    "duna": ("duna", "dune"),
    "sabbia molle": ("arena blanda", "soft sand"),
    "curva dx": ("curva a la derecha", "right bend"),
    "curva sx": ("curva a la izquierda", "left bend"),
    "fango": ("barro", "mud"),
    "guado": ("vado", "ford"),
    "attraversamento acqua": ("paso de agua", "water crossing"),
    "gradino su": ("escalón de subida", "step up"),
    "gradino giu": ("escalón de bajada", "step down"),
    "salita ripida": ("subida empinada", "steep climb"),
    "discesa ripida": ("bajada empinada", "steep descent"),
    "cresta": ("cresta", "crest"),
    "pendenza laterale": ("pendiente lateral", "side slope"),
    "tortuoso": ("sinuoso", "twisty"),
    "sconnesso": ("irregular", "bumpy"),
    "erba": ("hierba", "grass"),
    "ghiaia": ("grava", "gravel"),
    "erosione": ("erosión", "washout"),
}

NAME = re.compile(r"^([a-zA-Z])(\d+)[-_]?(.*)\.svg$")


def label_of(base):
    m = NAME.match(base + ".svg")
    return m.group(3).replace("_", " ").strip()


def main():
    check = "--check" in sys.argv[1:]
    generated = terrain.ICONS + alerts.ICONS + info.ICONS + poi.ICONS + signs.ICONS
    hand = {f[:-4] for f in os.listdir(ICON_DIR) if f.endswith(".svg")} - {g[0] for g in generated}

    es, en = {}, {}
    problems = []

    def learn(label, s, e, where):
        for table, value in ((es, s), (en, e)):
            if table.get(label, value) != value:
                problems.append(f"{where}: label '{label}' already translated as '{table[label]}'")
            table[label] = value

    for base in sorted(hand):
        label = label_of(base)
        if label not in HAND_DRAWN:
            problems.append(f"{base}: no translation")
            continue
        learn(label, *HAND_DRAWN[label], base)

    taken = {(b[0].lower(), int(NAME.match(b + ".svg").group(2))) for b in hand}
    changed = []
    for base, _title, s, e, body in generated:
        m = NAME.match(base + ".svg")
        if not m or base != base.lower():
            problems.append(f"{base}: not a tab file name")
            continue
        key = (base[0], int(m.group(2)))
        if key in taken:
            problems.append(f"{base}: number already used in its tab")
        taken.add(key)
        learn(label_of(base), s, e, base)
        path = os.path.join(ICON_DIR, base + ".svg")
        old = open(path, encoding="utf-8").read() if os.path.exists(path) else None
        if old != body:
            changed.append((path, body))

    if problems:
        print("\n".join(problems), file=sys.stderr)
        return 1
    if not check:
        for path, body in changed:
            with open(path, "w", encoding="utf-8") as f:
                f.write(body)
    table = json.dumps({"es": dict(sorted(es.items())), "en": dict(sorted(en.items()))},
                       ensure_ascii=False, indent=1) + "\n"
    old = open(TABLE, encoding="utf-8").read() if os.path.exists(TABLE) else None
    if old != table:
        changed.append((TABLE, table))
        if not check:
            with open(TABLE, "w", encoding="utf-8") as f:
                f.write(table)
    print(f"{len(generated)} generated symbols, {len(hand)} hand-drawn; "
          f"{'differ' if check else 'written'}: {len(changed)}")
    return 1 if check and changed else 0


if __name__ == "__main__":
    sys.exit(main())
