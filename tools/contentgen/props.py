"""Props along the courses: trees, marker cones, flags and banners on the dry levels; buoys and flags on the
rails over a lake. Looks only: no colliders, so nothing a vehicle or the autopilot meets, and every prop
stands clear of the course's corridor (the route, jumps and flights included). Static objects of the
engine's primitives under the environment's "Props", so the renderer draws them in its instanced batches.

Placement is a walk along the straights the course walker laid, alternating sides; the variation (kind,
size, turn) comes from a small generator seeded by the level, so the files come out the same every run.
"""

import math

from docs import comp, obj

BOX, CYLINDER, SPHERE, CONE = 0, 2, 3, 5

TRUNK = "#6b4a2b"
PINE = ["#2f6b35", "#3a7a3c", "#2a5e3a"]
LEAVES = ["#4f8f3a", "#5fa046", "#6aa84f"]
FLAGS = ["#e53935", "#ffd23f", "#1e88e5", "#43a047", "#f4f4f4"]
POLE = "#d8dde3"
CONE_ORANGE = "#ff6a13"
CONE_BAND = "#f4f4f4"
BUOY = "#e53935"

# Banner boards: stripes and checks in the course's colours (materials, so the patterns are baked).
BANNERS = ["BannerStripes", "BannerChecks", "BannerBlue"]
MATERIALS = {
    "BannerStripes": {"color": "#ffd23f", "secondColor": "#1b1b1b", "tileSize": 0.6, "pattern": 6},
    "BannerChecks": {"color": "#f4f4f4", "secondColor": "#d64541", "tileSize": 0.5, "pattern": 1},
    "BannerBlue": {"color": "#1e88e5", "secondColor": "#f4f4f4", "tileSize": 0.8, "pattern": 6},
}

# Metres between props along a straight, and the least distance of a prop's centre from the edge of the
# corridor (half the road's width either side of the route), by kind.
SPACING = 14.0
CLEARANCE = {"tree": 4.5, "banner": 2.5, "cone": 1.2, "flag": 1.0, "buoy": 3.0}


class _Random:
    """A small linear congruential generator: the same level gives the same props."""

    def __init__(self, seed):
        self.state = (seed * 2654435761 + 12345) & 0xFFFFFFFF

    def next(self):
        self.state = (self.state * 1664525 + 1013904223) & 0xFFFFFFFF
        return self.state / 4294967296.0

    def pick(self, items):
        return items[int(self.next() * len(items)) % len(items)]


def _mesh(name, mesh, colour, position, scale, rotation=None):
    return obj(name, [comp("MeshRenderer", {"mesh": mesh, "color": colour})], position=position,
               rotation=rotation, scale=scale)


def tree(name, position, rng):
    """A pine (two cones) or a broadleaf (a round crown of three spheres) on a trunk."""
    height = 4.5 + rng.next() * 3.0
    trunk = _mesh("Trunk", CYLINDER, TRUNK, (0, height * 0.2, 0), (0.35, height * 0.4, 0.35))
    if rng.next() < 0.5:
        green = rng.pick(PINE)
        crown = [_mesh("Crown", CONE, green, (0, height * 0.55, 0), (height * 0.45, height * 0.6, height * 0.45)),
                 _mesh("Top", CONE, green, (0, height * 0.82, 0), (height * 0.32, height * 0.4, height * 0.32))]
    else:
        green = rng.pick(LEAVES)
        r = height * 0.42
        crown = [_mesh("Crown", SPHERE, green, (0, height * 0.62, 0), (r, r * 0.9, r)),
                 _mesh("CrownL", SPHERE, green, (-r * 0.35, height * 0.52, r * 0.1), (r * 0.7, r * 0.6, r * 0.7)),
                 _mesh("CrownR", SPHERE, green, (r * 0.3, height * 0.5, -r * 0.2), (r * 0.65, r * 0.55, r * 0.65))]
    return obj(name, children=[trunk] + crown, position=position, rotation=(0, int(rng.next() * 360), 0))


def marker_cone(name, position, size=1.0):
    """A traffic cone on its square foot, with a white band."""
    h = 0.9 * size
    return obj(name, children=[
        _mesh("Foot", BOX, "#1b1b1b", (0, 0.03 * size, 0), (0.6 * size, 0.06 * size, 0.6 * size)),
        _mesh("Cone", CONE, CONE_ORANGE, (0, 0.06 * size + h / 2, 0), (0.5 * size, h, 0.5 * size)),
        _mesh("Band", CYLINDER, CONE_BAND, (0, 0.06 * size + h * 0.5, 0), (0.27 * size, 0.12 * size, 0.27 * size)),
    ], position=position)


def flag(name, position, yaw, colour, pole=5.0):
    """A pole with a flag standing out from it, across the wind that blows along the course."""
    return obj(name, children=[
        _mesh("Pole", CYLINDER, POLE, (0, pole / 2, 0), (0.1, pole, 0.1)),
        _mesh("Cloth", BOX, colour, (0, pole - 0.45, -0.65), (0.03, 0.8, 1.2)),
        _mesh("Knob", SPHERE, POLE, (0, pole + 0.05, 0), (0.16, 0.16, 0.16)),
    ], position=position, rotation=(0, yaw, 0))


def banner(name, position, yaw, material, width=6.0):
    """A board on two posts facing the road."""
    board = obj("Board", [comp("MeshRenderer", {"mesh": BOX, "material": material})],
                position=(0, 2.4, 0), scale=(width, 1.3, 0.12))
    posts = [_mesh("Post", CYLINDER, POLE, (side * (width / 2 - 0.3), 1.2, 0.1), (0.14, 2.4, 0.14))
             for side in (-1, 1)]
    return obj(name, children=[board] + posts, position=position, rotation=(0, yaw, 0))


def buoy(name, position):
    return obj(name, children=[
        _mesh("Float", SPHERE, BUOY, (0, 0.1, 0), (1.0, 0.8, 1.0)),
        _mesh("Mast", CYLINDER, "#f4f4f4", (0, 0.75, 0), (0.12, 0.7, 0.12)),
        _mesh("Lamp", SPHERE, "#ffd23f", (0, 1.15, 0), (0.22, 0.22, 0.22)),
    ], position=position)


def _segment_distance(px, pz, ax, az, bx, bz):
    dx, dz = bx - ax, bz - az
    length2 = dx * dx + dz * dz
    t = 0.0 if length2 == 0 else max(0.0, min(1.0, ((px - ax) * dx + (pz - az) * dz) / length2))
    cx, cz = ax + dx * t, az + dz * t
    return math.hypot(px - cx, pz - cz)


def clear_of_course(course, x, z, clearance):
    """Whether (x, z) is at least `clearance` beyond the corridor's edge along every part of the route."""
    limit = course.width / 2 + clearance
    route = course.route
    for (ax, _, az), (bx, _, bz) in zip(route, route[1:]):
        if _segment_distance(x, z, ax, az, bx, bz) < limit:
            return False
    return True


def along(course, ground_top, over_water):
    """The props of one course: an object "Props" for its environment scene."""
    rng = _Random(course.level + 1)
    w = course.width
    props = []
    count = {}

    def name(kind):
        n = count.get(kind, 0)
        count[kind] = n + 1
        return "%s%d" % (kind.capitalize(), n)

    def place(kind, x, z, make):
        if clear_of_course(course, x, z, CLEARANCE[kind]):
            props.append(make(name(kind), x, z))

    side = 1
    for k, (x0, z0, yaw, length, y) in enumerate(course.straights):
        if length < SPACING:
            continue
        f = (math.sin(math.radians(yaw)), math.cos(math.radians(yaw)))
        r = (f[1], -f[0])
        steps = int(length // SPACING)
        for s in range(steps):
            ahead = (s + 0.5) * length / steps
            side = -side

            def at(offset):
                return x0 + f[0] * ahead + r[0] * side * offset, z0 + f[1] * ahead + r[1] * side * offset

            # The rail's outer edge, where a flag stands on a straight over the lake.
            rail = w / 2 + 0.4
            face = yaw + (90 if side > 0 else -90)  # a banner turns its face to the road
            if over_water:
                if s % 2 == 0:
                    fx, fz = at(rail + 0.15)
                    props.append(flag(name("flag"), (fx, y + 0.8, fz), yaw, rng.pick(FLAGS), pole=3.2))
                else:
                    bx, bz = at(rail + 4 + rng.next() * 4)
                    place("buoy", bx, bz, lambda n, px, pz: buoy(n, (px, ground_top, pz)))
                continue
            roll = rng.next()
            if roll < 0.55:
                for t in range(1 + int(rng.next() * 2)):
                    tx, tz = at(rail + 5 + t * 3.5 + rng.next() * 3)
                    place("tree", tx, tz, lambda n, px, pz: tree(n, (px, ground_top, pz), rng))
            elif roll < 0.8:
                bx, bz = at(rail + 3)
                place("banner", bx, bz,
                      lambda n, px, pz: banner(n, (px, ground_top, pz), face + 180, rng.pick(BANNERS)))
            else:
                fx, fz = at(rail + 1.5)
                place("flag", fx, fz, lambda n, px, pz: flag(n, (px, ground_top, pz), yaw, rng.pick(FLAGS)))
    # Cones mark the foot of every ramp, either side of the road.
    if not over_water:
        for x, z, yaw in course.ramps:
            f = (math.sin(math.radians(yaw)), math.cos(math.radians(yaw)))
            for cone_side in (-1, 1):
                offset = cone_side * (w / 2 + 1.6)
                cx, cz = x - f[0] * 2 + f[1] * offset, z - f[1] * 2 - f[0] * offset
                place("cone", cx, cz, lambda n, px, pz: marker_cone(n, (px, ground_top, pz), size=1.6))
    return obj("Props", children=props)


def assets():
    return {"materials/%s.json" % n: fields for n, fields in MATERIALS.items()}


# ---- what moves beside the start: the environment's sights --------------------------------------------

def sights(course, ground_top, over_water):
    """Things that move or come and go beside the first straight, left of the road (clear of the corridor,
    no colliders a vehicle could meet). On every course a start banner, a puff of smoke and a burst of
    confetti that go after a few seconds, and on a dry one a pond whose water drifts; and one of six movers
    in turn (one a level keeps the headless runs about as quick as they were): a car turning on a plinth, a
    spinning emblem over the start, a signpost that swings round, a ticker board whose pattern runs beside
    a lantern that always hangs straight, a blimp drifting overhead, a drone circling the windmill."""
    w = course.width
    x = -(w / 2 + 10)
    top = ground_top
    base = "Sights"

    def check(px, pz, clearance=2.0):
        assert clear_of_course(course, px, pz, clearance), "sight at (%g, %g) stands in the corridor" % (px, pz)

    def turning_car():
        check(x, 18)
        return [obj("Plinth", [comp("MeshRenderer", {"mesh": CYLINDER, "color": "#d8dde3"})],
                    position=(x, top + 0.3, 18), scale=(5, 0.6, 5)),
                # Turning 2 degrees a frame.
                obj("TurningCar", [comp("carrotate")], [
                    _mesh("Body", BOX, "#e53935", (0, 0.7, 0), (1.8, 0.7, 3.8)),
                    _mesh("Cabin", BOX, "#1b1b1b", (0, 1.3, -0.3), (1.5, 0.6, 1.8))], position=(x, top + 0.6, 18))]

    def emblem():
        return [obj("Emblem", [comp("ParticleRotator", {"rot": [0, 3, 0], "m_Transform": base + "/Emblem"})], [
            _mesh("Star", CYLINDER, "#ffd23f", (0, 0, 0), (2.2, 0.15, 2.2), (90, 0, 0))], position=(x, top + 8, 12))]

    def signpost():
        # Swings one way, rests, and swings back, on a curve.
        check(x, 32)
        return [obj("Signpost", [comp("Rotator", {"curve": {"keys": [[0, 0], [2, 1.5], [4, 0], [6, -1.5], [8, 0]]},
                                                  "speed": 1})], [
            _mesh("Pole", CYLINDER, POLE, (0, 2, 0), (0.25, 4, 0.25)),
            _mesh("Arrow", BOX, "#1e88e5", (0.8, 3.6, 0), (1.8, 0.5, 0.12))], position=(x, top, 32))]

    def ticker():
        check(x - 6, 40)
        return [obj("Ticker", [comp("MeshRenderer", {"mesh": BOX, "material": "BannerStripes"}),
                               comp("TextureOffset", {"scrollSpeed": 0, "scrollSpeed2": 0.4})],
                    position=(x - 6, top + 2.5, 40), rotation=(0, 90, 0), scale=(8, 1.2, 0.2)),
                obj("Lantern", [comp("NormalizeRotation", {"timeToNormalize": 2}),
                                comp("MeshRenderer", {"mesh": SPHERE, "color": "#ffd23f"})],
                    position=(x - 6, top + 3.8, 36), scale=(0.6, 0.8, 0.6))]

    def blimp():
        return [obj("Blimp", [comp("move")], [
            _mesh("Hull", SPHERE, "#f4f4f4", (0, 0, 0), (4, 4, 12)),
            _mesh("Fin", BOX, "#e53935", (0, 0, -5.5), (0.2, 3, 2))], position=(x - 30, 45, -20))]

    def drone():
        # High up round the scenery's windmill.
        return [obj("Drone", [comp("camerroate", {"Player": "Scenery/Windmill"})], [
            _mesh("Body", BOX, "#3c4248", (0, 0, 0), (1.2, 0.3, 1.2)),
            _mesh("Rotor", CYLINDER, "#9e9e9e", (0, 0.25, 0), (1.8, 0.05, 1.8))], position=(x - 16 + 12, 24, 70))]

    movers = [turning_car, emblem, signpost, ticker, blimp, drone]
    items = movers[course.level % 6]()
    check(x, 6)
    items.append(obj("StartBanner", [comp("DisableAfterTime", {"waitTime": 5})], [
        _mesh("Board", BOX, "#ffd23f", (0, 4, 0), (6, 1.4, 0.2)),
        _mesh("PoleL", CYLINDER, POLE, (-3, 2, 0), (0.2, 4, 0.2)),
        _mesh("PoleR", CYLINDER, POLE, (3, 2, 0), (0.2, 4, 0.2))], position=(x, top, 6), rotation=(0, 90, 0)))
    items.append(obj("StartSmoke", [comp("ParticleSystem", {
        "duration": 2, "loop": True, "playOnAwake": True, "startLifetime": 1.6, "startSpeed": 1.5,
        "startSize": 1.2, "startColor": "#e0e0e080", "rateOverTime": 12, "maxParticles": 30,
        "gravityModifier": -0.05, "shape": {"shape": 0, "radius": 0.6}, "simulationSpace": 1}),
        comp("DestroyGameObjectWithTime", {"waitTime": 3})], position=(x + 2, top + 0.5, 10)))
    items.append(obj("Confetti", [comp("ParticleSystem", {
        "duration": 1, "loop": False, "playOnAwake": True, "startLifetime": 1.5, "startSpeed": 6,
        "startSize": 0.25, "startColor": "#ffd23f", "rateOverTime": 0, "bursts": [{"time": 0, "count": 40}],
        "maxParticles": 40, "gravityModifier": 0.6, "shape": {"shape": 0, "radius": 0.8}, "simulationSpace": 1}),
        comp("DestroyAfterTime", {"time": 4})], position=(x, top + 2.5, 18)))
    if not over_water:
        check(x - 14, 10, 6)
        items.append(obj("Pond", [comp("MeshRenderer", {"mesh": BOX, "material": "Water", "castShadows": False}),
                                  # The lakes' material drifts here too (the lakes scroll it themselves).
                                  comp("WaterMove", {"scrollSpeed": 0.02, "scrollSpeed2": 0.03,
                                                     "material": "Water"})],
                         position=(x - 14, top + 0.02, 10), scale=(10, 0.05, 7)))
    # Markers: what the course is spawned from, and an object that is simply on.
    return obj(base, [comp("ObjectSpawner"), comp("ACTIVE")], items)
