#!/usr/bin/env python3
"""Draws the notes of a roadbook made by `vexa-cli gpx-to-roadbook`, for the help guides' sample.

    draw_sample_roadbook.py IN.json OUT.json

Every note gets what a user would give it from the track's own geometry: the road types, a
junction branch where the road turns (the road that goes on straight), an icon, a heading
(CAP) at the turns and a short text. The result is deterministic, so the guide's pictures can
be made again the same.
"""
import json
import math
import sys

ASPHALT, TRACK, OFFROAD = 2, 3, 4


def turn(note):
    """Signed turn in degrees, right positive, from the bearings the document carries."""
    a, b = note.get("bearing_in"), note.get("bearing_out")
    if a is None or b is None:
        return 0.0
    return (b - a + 540.0) % 360.0 - 180.0


def icon(name, x, y):
    return {"file": "icons/" + name, "name": name, "angle": 0.0, "size": 28, "flipX": False, "pos": [x, y]}


def draw(doc):
    notes = doc["notes"]
    last = len(notes) - 1
    for i, n in enumerate(notes):
        t = turn(n)
        road = ASPHALT if i < 6 else (TRACK if i % 5 else OFFROAD)
        n["road_type_in"] = notes[i - 1]["road_type_out"] if i > 0 else road
        n["road_type_out"] = road
        if i == 0:
            n["testo"] = "START"
            n["icons"] = [icon("i03_partenza.png", 40, 30)]
            continue
        if i == last:
            n["testo"] = "FINISH"
            n["icons"] = [icon("i04_arrivo.png", 40, 30)]
            continue
        if abs(t) >= 25:
            # The road that goes on straight is the junction branch; the heading to follow is
            # the way out.
            n["bivio"] = {"pivot": [0.0, 0.0], "punta": [0.0, -62.0], "th": 2.0, "rt": TRACK}
            n["cap_hdr"] = round(n["bearing_out"]) % 360
            n["testo"] = "RIGHT AT JUNCTION" if t > 0 else "LEFT AT JUNCTION"
            n["icons"] = [icon("s10_incrocio.png", -70 if t > 0 else 40, 35)]
        elif i % 4 == 0:
            n["testo"] = "CAUTION STONES"
            n["icons"] = [icon("t07_pietre.png", 40, 35), icon("a04_attenzione.png", -75, 35)]
        elif i % 4 == 2:
            n["testo"] = "STRAIGHT ON"
            n["bivio"] = {"pivot": [0.0, 0.0], "punta": [-48.0, -36.0], "th": 2.0, "rt": TRACK}
            n["icons"] = [icon("t24_sconnesso.png", 40, 35)]
        else:
            n["testo"] = "KEEP ON TRACK"
            n["icons"] = [icon("p12_albero.png", 40, 35)]
    return doc


def main():
    if len(sys.argv) != 3:
        sys.exit("usage: draw_sample_roadbook.py IN.json OUT.json")
    with open(sys.argv[1], encoding="utf-8") as f:
        doc = json.load(f)
    with open(sys.argv[2], "w", encoding="utf-8") as f:
        json.dump(draw(doc), f, ensure_ascii=False, indent=2)
        f.write("\n")


if __name__ == "__main__":
    main()
