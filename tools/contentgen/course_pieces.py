"""The twenty levels as courses: the walker's pieces in the order it lays them, read off the walker while it
lays each level. The level's content holds them (a "course" in its template, which its environment scene
names) beside what the generator alone makes (the props along the road, the start area, the opening cut
scene, the tutorial controller); the game's course builder lays the rest when the level is loaded.

    python3 tools/contentgen/course_pieces.py      # one JSON document on stdout: each level's course, what
                                                   # the walker laid, and its whole documents, for the tests
"""

import json
import math
import sys

import courses
from courses import Course, RIDE_HEIGHT, WATER_LEVELS
from docs import document


def _record(course, piece):
    if course._depth == 0:
        course._recorded.append(piece)


def _wrap(name, make):
    original = getattr(Course, name)

    def wrapper(self, *args, **kwargs):
        if not hasattr(self, "_recorded"):
            self._recorded, self._depth = [{"type": "start"}], 0
        piece = make(self, *args, **kwargs)
        if piece is not None:
            _record(self, piece)
        self._depth += 1
        try:
            return original(self, *args, **kwargs)
        finally:
            self._depth -= 1
    setattr(Course, name, wrapper)


def _straight(self, length, rails=True, stars=0, pickup=None):
    p = {"type": "straight", "length": length}
    if stars:
        p["stars"] = stars
    if pickup:
        p["item"] = pickup
    if not rails:
        p["rails"] = False
    return p


def _bend(self, angle, radius, item=None):
    p = {"type": "bend", "angle": angle, "radius": radius}
    if item:
        p["item"] = item
    return p


def _jump(self, ramp, rise, gap, counted=True):
    p = {"type": "jump", "length": ramp, "rise": rise, "gap": gap}
    if not counted:
        p["counted"] = False
    return p


def _flight(self, ramp, rise, gap, full, turn):
    return {"type": "flight", "length": ramp, "rise": rise, "gap": gap, "full": full, "turn": turn}


def _tutorial(self, name, position):
    # Placed relative to where the road has reached: how far ahead along the heading.
    x, _, z = position
    a = math.radians(self.yaw)
    ahead = (x - self.x) * math.sin(a) + (z - self.z) * math.cos(a)
    assert abs(position[1] - (self.y + RIDE_HEIGHT + 0.4)) < 1e-9
    return {"type": "pickup", "item": name, "ahead": round(ahead, 6)}


_wrap("straight", _straight)
_wrap("bend", _bend)
_wrap("jump", _jump)
_wrap("flight", _flight)
_wrap("climb", lambda self, length, rise: {"type": "climb", "length": length, "rise": rise})
_wrap("descend", lambda self, length, drop: {"type": "descend", "length": length, "rise": drop})
_wrap("drop_off", lambda self, gap, drop: {"type": "drop", "gap": gap, "rise": drop})
_wrap("checkpoint", lambda self: {"type": "checkpoint"})
_wrap("shooting_area", lambda self: {"type": "shooting"})
_wrap("tutorial_pickup", _tutorial)
_wrap("finish_line", lambda self, run_out: {"type": "finish", "length": run_out})


def level_course(c):
    return {"version": 1, "name": c.name, "level": c.level, "width": c.width, "water": c.level in WATER_LEVELS,
            "pieces": c._recorded}


# What the game's course builder makes of a level, left out of the files the generator writes.
BUILT_ENVIRONMENT = {"Sun", "Ground", "Lake", "LakeBed", "Course", "CrashZones", "Scenery", "Finish"}
BUILT_LEVEL = {"Start", "CheckPoints", "Markers", "Tutorial"}
# The level's own LevelInfo fields (the rest the builder sets from the course): kept in the file, where the
# replays' content version finds the environment's name.
LEVEL_INFO_OWN = ("levelReward", "EnvironmentToLoad", "doesDependOnCutScene", "cutSceneCamera")


def template_content(c):
    """The level template as the game's content holds it: the course's pieces, and the generator's own
    parts of the level object (the start area in "Course", the tutorial controller, the cut scene)."""
    root = c.template()["objects"][0]
    info = next(x for x in root["components"] if x["type"] == "LevelInfo")
    children = []
    for child in root["children"]:
        if child["name"] in BUILT_LEVEL:
            continue
        if child["name"] == "Course":
            child = {"name": "Course", "children": [x for x in child["children"] if x["name"] == "StartArea"]}
        children.append(child)
    own = {"name": root["name"],
           "components": [{"type": "LevelInfo", "fields": {k: info["fields"][k] for k in LEVEL_INFO_OWN}}],
           "children": children}
    doc = document([own])
    return {"types": doc["types"], "course": level_course(c), "objects": doc["objects"]}


def environment_content(c):
    """The environment scene as the game's content holds it: the level template whose course it is, and
    what stands beside the road (the game puts it right after the road)."""
    doc = document([o for o in c.environment()["objects"] if o["name"] not in BUILT_ENVIRONMENT])
    return {"types": doc["types"], "course": c.name, "objects": doc["objects"]}


def route_length(route):
    return sum(math.dist(a, b) for a, b in zip(route, route[1:]))


def main():
    out = []
    for c in courses.all_levels():
        out.append({"course": level_course(c),
                    "laid": [[p["name"]] + p["position"] for p in c.pieces],
                    "route_length": route_length(c.route), "route_points": len(c.route),
                    "template": c.template(), "environment": c.environment()})
    json.dump(out, sys.stdout)


if __name__ == "__main__":
    main()
