"""The twenty levels: a course walker that lays road, bends, ramps, gaps and plateaus one piece after the
other and records the route and the checkpoints on the way, the level plans, and from them the level
templates and the environment scenes.

Coordinates: the level root stands at the origin, so the level template's points and the environment
scene's pieces share one frame. Heading 0 is +z, 90 is +x. Every road top is at the walker's height.
"""

import math

from docs import comp, document, obj, vec, yaw_vectors

LEVELS = 20
# Levels whose courses run over a lake: a plunge costs a life.
WATER_LEVELS = {2, 5, 7, 10, 13, 15, 17, 19}
ROAD_THICKNESS = 1.0
DRY_GROUND_TOP = -1.0   # the roads of a dry level lie on the ground
WATER_TOP = -1.6        # just under the road boxes of a lake level
LAKE_BED_TOP = -6.0


def reward(level):
    return 100 + 50 * level


class Course:
    def __init__(self, level, width):
        self.level = level
        self.width = width
        self.x = 0.0
        self.y = 0.0
        self.z = 0.0
        self.yaw = 0.0
        self.pieces = []
        self.route = [(0.0, 0.0, 0.0)]
        self.checkpoints = []  # (position, yaw) on the road
        self.finish = None
        self.counts = {}
        self.extent = [0.0, 0.0, 0.0, 0.0]  # min x, max x, min z, max z

    # ---- helpers ------------------------------------------------------------------------------------

    def _name(self, kind):
        n = self.counts.get(kind, 0)
        self.counts[kind] = n + 1
        return "%s%d" % (kind, n)

    def at(self, ahead, side=0.0):
        f, r = yaw_vectors(self.yaw)
        return (self.x + f[0] * ahead + r[0] * side, self.z + f[2] * ahead + r[2] * side)

    def _grow(self, x, z, margin):
        e = self.extent
        e[0], e[1] = min(e[0], x - margin), max(e[1], x + margin)
        e[2], e[3] = min(e[2], z - margin), max(e[3], z + margin)

    def _advance(self, length):
        self.x, self.z = self.at(length)
        self._grow(self.x, self.z, self.width)

    def _point(self, ahead, height=None):
        x, z = self.at(ahead)
        self.route.append((x, self.y if height is None else height, z))

    def _box(self, kind, material, ahead, length, height_centre, size, side=0.0, collider=True):
        x, z = self.at(ahead, side)
        comps = [comp("MeshRenderer", {"mesh": 0, "material": material})]
        if collider:
            comps.append(comp("BoxCollider"))
        self.pieces.append(obj(self._name(kind), comps, position=(x, height_centre, z),
                               rotation=(0, self.yaw, 0), scale=size))

    def _wedge(self, kind, ahead, length, bottom, rise, reverse=False):
        x, z = self.at(ahead)
        yaw = self.yaw + (180 if reverse else 0)
        self.pieces.append(obj(self._name(kind), [comp("MeshRenderer", {"mesh": 1, "material": "Ramp"}),
                                                  comp("MeshCollider")],
                               position=(x, bottom + rise / 2, z), rotation=(0, yaw, 0),
                               scale=(self.width, rise, length)))

    # ---- pieces -------------------------------------------------------------------------------------

    def straight(self, length, rails=True):
        w = self.width
        self._box("Road", "Asphalt", length / 2, length, self.y - ROAD_THICKNESS / 2,
                  (w, ROAD_THICKNESS, length + 0.05))
        if rails:
            for side in (-1, 1):
                self._box("Rail", "Rail", length / 2, length, self.y + 0.4, (0.4, 0.8, length),
                          side=side * (w / 2 + 0.2))
        if self.y > 0.5:
            self._pillars(length)
        steps = max(1, int(math.ceil(length / 10.0)))
        for k in range(1, steps + 1):
            self._point(length * k / steps)
        self._advance(length)

    def _pillars(self, length):
        # Looks only: the elevated road stands on them, nothing drives into them.
        bottom = DRY_GROUND_TOP if self.level not in WATER_LEVELS else LAKE_BED_TOP
        height = self.y - ROAD_THICKNESS - bottom
        for k in range(int(length // 15) + 1):
            self._box("Pillar", "Pillar", min(length - 1, 1 + k * 15), 1, bottom + height / 2,
                      (self.width * 0.4, height, 1.2), collider=False)

    def bend(self, angle, radius):
        steps = max(2, int(math.ceil(abs(angle) / 10.0)))
        turn = angle / steps
        chord = 2 * radius * math.sin(math.radians(abs(turn)) / 2)
        for _ in range(steps):
            self.yaw += turn / 2
            self.straight(chord, rails=True)
            self.yaw += turn / 2
            # A square pad over each joint closes the notch on the outside of the bend.
            self._box("Pad", "Asphalt", 0, self.width, self.y - ROAD_THICKNESS / 2 - 0.01,
                      (self.width, ROAD_THICKNESS, self.width))

    def jump(self, ramp, rise, gap):
        """A ramp at the end of the road, a gap (nothing under it but the ground or the lake), and the road
        again at the old height. With gap 0 the ramp is a kicker onto the road that goes on."""
        self._wedge("Ramp", ramp / 2, ramp, self.y, rise)
        self._point(ramp / 2, self.y + rise / 2)
        self._point(ramp, self.y + rise)
        if gap > 0:
            self._point(ramp + gap / 2, self.y + rise)
            self._advance(ramp + gap)
            self._point(0)
        else:
            self._box("Road", "Asphalt", ramp / 2, ramp, self.y - ROAD_THICKNESS / 2,
                      (self.width, ROAD_THICKNESS, ramp))
            self._advance(ramp)

    def climb(self, length, rise):
        self._wedge("Climb", length / 2, length, self.y, rise)
        self._point(length / 2, self.y + rise / 2)
        self._advance(length)
        self.y += rise
        self._point(0)

    def descend(self, length, drop):
        self._wedge("Descent", length / 2, length, self.y - drop, drop, reverse=True)
        self._point(length / 2, self.y - drop / 2)
        self._advance(length)
        self.y -= drop
        self._point(0)

    def drop_off(self, gap, drop):
        """The road ends in the air; it goes on `drop` lower after `gap`."""
        self._point(gap / 2, self.y - drop / 2)
        self._advance(gap)
        self.y -= drop
        self._point(0)

    def checkpoint(self):
        x, z = self.at(0)
        self.checkpoints.append(((x, self.y, z), self.yaw))

    def finish_line(self, run_out):
        x, z = self.at(0)
        self.finish = ((x, self.y, z), self.yaw)
        self.straight(run_out)

    # ---- documents ----------------------------------------------------------------------------------

    def environment(self):
        w = self.width
        objects = [obj("Sun", [comp("Light", {"intensity": 1.1, "ambient": 0.4})], rotation=(50, -30, 0))]
        e = self.extent
        cx, cz = (e[0] + e[1]) / 2, (e[2] + e[3]) / 2
        sx, sz = e[1] - e[0] + 120, e[3] - e[2] + 120
        if self.level in WATER_LEVELS:
            objects.append(obj("Lake", [comp("MeshRenderer", {"mesh": 0, "material": "Water"}),
                                        comp("BoxCollider", {"isTrigger": True})],
                               position=(cx, (WATER_TOP + LAKE_BED_TOP) / 2, cz),
                               scale=(sx, WATER_TOP - LAKE_BED_TOP, sz), tag="Water"))
            objects.append(obj("LakeBed", [comp("MeshRenderer", {"mesh": 0, "material": "Sand"}),
                                           comp("BoxCollider")],
                               position=(cx, LAKE_BED_TOP - 1, cz), scale=(sx, 2, sz)))
        else:
            objects.append(obj("Ground", [comp("MeshRenderer", {"mesh": 0, "material": "Grass"}),
                                          comp("BoxCollider")],
                               position=(cx, DRY_GROUND_TOP - 1, cz), scale=(sx, 2, sz)))
        objects.append(obj("Course", children=self.pieces))
        (fx, fy, fz), fyaw = self.finish
        objects.append(obj("Finish", [comp("BoxCollider", {"isTrigger": True, "size": vec(w + 2, 5, 2)})],
                           [obj("Banner", [comp("MeshRenderer", {"mesh": 0, "material": "Finish"})],
                                position=(0, 3.2, 0), scale=(w + 2, 1.2, 0.4)),
                            obj("PostL", [comp("MeshRenderer", {"mesh": 0, "material": "Finish"})],
                                position=(-(w / 2 + 1), 0.2, 0), scale=(0.5, 5.4, 0.5)),
                            obj("PostR", [comp("MeshRenderer", {"mesh": 0, "material": "Finish"})],
                                position=(w / 2 + 1, 0.2, 0), scale=(0.5, 5.4, 0.5))],
                           position=(fx, fy + 2.5, fz), rotation=(0, fyaw, 0), tag="EndPoint"))
        return document(objects)

    def template(self):
        name = "Level%d" % self.level
        w = self.width
        gates = []
        for k, ((x, y, z), yaw) in enumerate(self.checkpoints):
            gates.append(obj("CheckPoint%d" % k,
                             [comp("BoxCollider", {"isTrigger": True, "size": vec(w + 2, 5, 1.5)})],
                             # The first child is the pose a reset at this checkpoint puts the vehicle in.
                             [obj("Pose", position=(0, -1.3, 0)),
                              obj("PostL", [comp("MeshRenderer", {"mesh": 0, "material": "CheckPoint"})],
                                  position=(-(w / 2 + 1), 0, 0), scale=(0.4, 5, 0.4)),
                              obj("PostR", [comp("MeshRenderer", {"mesh": 0, "material": "CheckPoint"})],
                                  position=(w / 2 + 1, 0, 0), scale=(0.4, 5, 0.4))],
                             position=(x, y + 2.5, z), rotation=(0, yaw, 0), tag="CheckPoint"))
        environment = "Env%d" % self.level
        root = obj(name, [
            comp("LevelInfo", {"vehiclePos": name + "/Start", "checkPoints": name + "/CheckPoints",
                               "levelReward": reward(self.level), "EnvironmentToLoad": environment,
                               "enemiesToKill": 0, "levelType": 0, "doesDependOnCutScene": False}),
            # The environment differs per level, so the level carries the behaviour that waits for it.
            comp("SetActiveScene", {"sceneName": environment}),
            comp("AutoDrive", {"Points": [vec(*p) for p in self.route]}),
        ], [obj("Start", position=(0, 1.2, 6), rotation=(0, 0, 0)),
            obj("CheckPoints", children=gates)])
        return document([root])


# ---- level plans ------------------------------------------------------------------------------------

def plan(level):
    """The pieces of one level. Later levels are narrower, jump farther, climb higher and bend harder."""
    c = Course(level, width=round(13 - 4 * level / 19, 2))
    d = level / 19
    if level == 0:
        # The tutorial: a straight, one kicker onto the road, a gentle bend, the finish.
        c.straight(60)
        c.jump(8, 1.2, 0)
        c.straight(50)
        c.checkpoint()
        c.bend(25, 60)
        c.straight(60)
        c.finish_line(50)
        return c
    gap = 4 + 6 * d
    rise = 1.6 + 1.0 * d
    ramp = 8 + 2 * d
    angle = 30 + 45 * d
    radius = 45 - 13 * d
    height = 3 + 2 * d
    sections = 2 + level // 4
    side = 1 if level % 2 else -1
    c.straight(45)
    for s in range(sections):
        kind = (level + s) % 4
        if kind == 0:
            c.straight(40)
            c.jump(ramp, rise, gap)
            c.straight(35)
        elif kind == 1:
            c.straight(15)
            c.bend(side * angle, radius)
            side = -side
            c.straight(30)
        elif kind == 2:
            c.straight(25)
            c.climb(20, height)
            c.straight(30)
            if level >= 12:
                # Off the end of the plateau and down onto the road.
                c.drop_off(6 + 4 * d, height)
            else:
                c.descend(20, height)
            c.straight(40)
        else:
            c.straight(40)
            c.jump(ramp, rise * 0.8, gap * 0.6)
            c.straight(30)
            c.jump(ramp, rise, gap)
            c.straight(35)
        c.checkpoint()
    c.straight(25)
    c.finish_line(50)
    return c


def all_levels():
    return [plan(level) for level in range(LEVELS)]
