#!/usr/bin/env python3
"""Generates the game's content: the launch, "menu" and "GamePlay" scenes, the vehicle and level templates, the
environment scenes of the levels, and the materials and sound clips they name.

    tools/contentgen/contentgen.py            write the files under content/
    tools/contentgen/contentgen.py --check    exit 1 (listing them) when committed files differ

The output depends on nothing but this folder, so the same sources always give the same bytes.
"""

import argparse
import json
import os
import sys

sys.dont_write_bytecode = True  # leave no cache beside the sources
sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))

import course_pieces  # noqa: E402
import courses  # noqa: E402
import menus  # noqa: E402
import props  # noqa: E402
import scenes  # noqa: E402
import sounds  # noqa: E402
import vehicles  # noqa: E402

# Surface patterns (engine::SurfacePattern): drawn procedurally between the two colours, tileSize the scale.
CHECKER, ASPHALT, GRASS, SAND, WATER, STRIPES = 1, 2, 3, 4, 5, 6

MATERIALS = {
    "Asphalt": {"color": "#3b3f45", "secondColor": "#2f3237", "tileSize": 6, "pattern": ASPHALT},
    "Ramp": {"color": "#f2a541", "secondColor": "#e07b22", "tileSize": 1.2, "pattern": STRIPES},
    "Rail": {"color": "#d64541", "secondColor": "#f4f4f4", "tileSize": 1, "pattern": STRIPES},
    "Pillar": {"color": "#8e949b"},
    "Grass": {"color": "#5c9e45", "secondColor": "#4a873a", "tileSize": 10, "pattern": GRASS},
    "Sand": {"color": "#c9b27c", "secondColor": "#b79d66", "tileSize": 3, "pattern": SAND},
    "Water": {"color": "#2e6fbf", "secondColor": "#4a90d9", "tileSize": 8, "pattern": WATER},
    "Finish": {"color": "#111111", "secondColor": "#f4f4f4", "tileSize": 1, "pattern": CHECKER},
    "CheckPoint": {"color": "#36c5f0"},
}

# Short generated clips, so the game needs no sound files.
CLIPS = {
    "ButtonClick": {"generator": "tone", "length": 0.06, "frequency": 880, "volume": 0.4},
    "LevelComplete": {"generator": "sweep", "length": 0.8, "frequency": 440, "to": 1320, "volume": 0.5},
    "CoinsCounting": {"generator": "tone", "length": 1.2, "frequency": 1560, "volume": 0.25},
    "FinishEntrance": {"generator": "sweep", "length": 1.0, "frequency": 220, "to": 660, "volume": 0.5},
    "Nitro": {"generator": "noise", "length": 1.5, "volume": 0.3, "seed": 7},
    # Birds over the courses, played one after another at random.
    "Bird0": {"generator": "sweep", "length": 0.35, "frequency": 2400, "to": 3100, "volume": 0.3},
    "Bird1": {"generator": "sweep", "length": 0.5, "frequency": 3200, "to": 2200, "volume": 0.3},
    "Bird2": {"generator": "tone", "length": 2.5, "frequency": 20, "volume": 0},
}

BUILD_LIST = ["Launch", "menu", "GamePlay"]


def files():
    """Every generated file: path under content/ -> document."""
    out = {"build.json": {"scenes": BUILD_LIST},
           "scenes/Launch.json": scenes.launch_scene(),
           "scenes/menu.json": menus.menu_scene(),
           "scenes/GamePlay.json": scenes.gameplay_scene()}
    for i in range(vehicles.COUNT):
        out["templates/Vehicle%d.json" % i] = vehicles.vehicle_template(i)
    for course in courses.all_levels():
        # The course itself is laid by the game when the level loads, from the pieces in its template.
        out["templates/Level%d.json" % course.level] = course_pieces.template_content(course)
        out["scenes/Env%d.json" % course.level] = course_pieces.environment_content(course)
    for name, fields in MATERIALS.items():
        out["assets/materials/%s.json" % name] = fields
    for name, fields in CLIPS.items():
        out["assets/audio/%s.json" % name] = fields
    # What else the modules' content names: templates it spawns (templates(): NAME -> document) and clips,
    # controllers and sounds (assets(): path under content/assets/ -> document).
    for module in (courses, props, scenes, vehicles, sounds):
        templates = getattr(module, "templates", dict)()
        extra = [("templates/%s.json" % name, doc) for name, doc in templates.items()]
        extra += [("assets/" + relative, doc) for relative, doc in getattr(module, "assets", dict)().items()]
        for path, doc in extra:
            if path in out:
                raise ValueError("two modules write content/" + path)
            out[path] = doc
    return out


def render(doc):
    return _render(doc, 0) + "\n"


def _render(value, depth):
    # Values that fit on a line stay on one; the rest open one item a line, indented by one space a level.
    flat = json.dumps(value, ensure_ascii=False, separators=(", ", ": "))
    if len(flat) + depth <= 110 or not isinstance(value, (dict, list)) or not value:
        return flat
    pad = " " * (depth + 1)
    if isinstance(value, dict):
        items = [pad + json.dumps(k, ensure_ascii=False) + ": " + _render(v, depth + 1) for k, v in value.items()]
        return "{\n" + ",\n".join(items) + "\n" + " " * depth + "}"
    items = [pad + _render(v, depth + 1) for v in value]
    return "[\n" + ",\n".join(items) + "\n" + " " * depth + "]"


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--check", action="store_true", help="compare with the files on disk, write nothing")
    parser.add_argument("--content", default=os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..",
                                                           "content"), help="the content folder")
    args = parser.parse_args()
    root = os.path.normpath(args.content)
    stale = []
    for relative, doc in sorted(files().items()):
        path = os.path.join(root, relative)
        wanted = render(doc)
        try:
            with open(path, encoding="utf-8") as f:
                current = f.read()
        except FileNotFoundError:
            current = None
        if current == wanted:
            continue
        if args.check:
            stale.append(relative + (" (missing)" if current is None else ""))
            continue
        os.makedirs(os.path.dirname(path), exist_ok=True)
        with open(path, "w", encoding="utf-8", newline="\n") as f:
            f.write(wanted)
    if args.check and stale:
        print("content differs from tools/contentgen; run tools/contentgen/contentgen.py:", file=sys.stderr)
        for relative in stale:
            print("  content/" + relative, file=sys.stderr)
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main())
