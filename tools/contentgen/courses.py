"""The twenty levels: a course walker that lays road, bends, ramps, gaps and plateaus one piece after the
other, with the run's content on the way (stars, boost and nitro pickups, counted jumps, forced-placement
flights, shooting areas, checkpoints), the level plans, and from them the level templates and the
environment scenes.

Coordinates: the level root stands at the origin, so the level template's points and the environment
scene's pieces share one frame. Heading 0 is +z, 90 is +x. Every road top is at the walker's height.

The environment scene holds the ground the vehicle drives on (road, ramps, ground or lake, the finish);
the level template holds the start, the route, the checkpoints and everything on the course that the
vehicle picks up or sets off, so that their references (flight targets, shooting targets, reset poses)
stay within one file.
"""

import math

from docs import MIDDLE_CENTER, button, call, comp, document, image, label, obj, rect, stretch, vec, \
    yaw_vectors
import props
from models import sky

LEVELS = 20
# Levels whose courses run over a lake: a plunge costs a life.
WATER_LEVELS = {2, 5, 7, 10, 13, 15, 17, 19}
# Levels with a gun pickup and a shooting area (their fire buttons show).
SHOOTING_LEVELS = {2, 3, 12, 13}
ROAD_THICKNESS = 1.0
DRY_GROUND_TOP = -1.0   # the roads of a dry level lie on the ground
WATER_TOP = -1.6        # just under the road boxes of a lake level
LAKE_BED_TOP = -6.0

# Channels (GameEvent assets, by name) the course raises; "GamePlay" and the vehicle listen.
STAR_PICKED = "StarPicked"
BOOST_PICKED = "BoostPicked"
GUN_PICKED = "GunPicked"
AIR_START = "AirScoreStart"
AIR_STOP = "AirScoreStop"
SHOOTING_START = "ShootingStart"
SHOOTING_END = "ShootingEnd"
DOWNFORCE_OFF = "DownforceOff"  # a flight: "GamePlay" lowers the downforce until the vehicle lands
GROUND_CRASH = "GroundCrash"    # a crash volume: "GamePlay" answers with the crash fade and a forced reset
ENEMY_KILLED = "EnemyKilled"    # a target's death: "GamePlay" shows the kill popup and counts it
HEALTH_PICKED = "HealthPicked"  # "GamePlay": the health effect, and 100 health back
OIL_PICKED = "OilPicked"        # "GamePlay": the oil effect
ROCKET_PICKED = "RocketPicked"  # "GamePlay": the rockets effect and the fire buttons
TARGET_HEALTH = 30              # three bullets
DRUM_HEALTH = 20
# Levels that open with a camera tour before the player gets control.
CUT_SCENE_LEVELS = {0, 6, 10, 14, 18}
# A crash volume over the ground reaches this far above its top: well into a vehicle on the grass, well
# below one on the road (whose top is 1 m above the ground).
CRASH_LAYER = 0.6
FALL_DEPTH = -30.0              # under everything: a vehicle off the edge of the world is caught here
# The tutorial pickups' own channels; the tutorial's steps will listen to them.
TUTORIAL_CHANNELS = {"BackPickUp": "TutorialBackPicked", "RightPickUp": "TutorialRightPicked",
                     "LeftPickUp": "TutorialLeftPicked", "BasicTutorialPickUp": "TutorialBasicPicked"}

# OnTriggerReation actions.
ENABLE_TARGET = 0
DISABLE_TARGET = 1
CALL_EVENT = 4
ON_ENABLE_CALL_EVENT = 6
ON_DISABLE_CALL_EVENT = 7
ENABLE_TARGETS_ANIMATOR = 8
ASSIGN_POSITION = 3
ASSIGN_POSITION_AND_ROTATION = 5
SHOOT_IN_AREA = 9

# Where the vehicle's root rides above the road, and how far behind its nose: a trigger across the road
# meets the vehicle's nose first, so the root is this far short of the trigger when it fires.
RIDE_HEIGHT = 0.6
NOSE = 2.5
# A forced move with doDisableAuto ends after 1 s of game time, having covered this share of the way (each
# frame moves the frame time's share of what is left).
AUTO_SHARE = 1 - math.exp(-1)
# A flight lets go of the vehicle this far short of the far side and this high above it.
RELEASE_SHORT = 6.0
RELEASE_HEIGHT = 4.0
SHOOTING_WINDOW = 5.0  # seconds from entering a shooting area until the controls come back by themselves

STAR_COLOUR = "#ffd23f"
POLE_COLOUR = "#d8dde3"


def reward(level):
    return 100 + 50 * level


def _trigger(size):
    return comp("BoxCollider", {"isTrigger": True, "size": vec(*size)})


def _look(mesh, colour, scale, position=(0, 0, 0), rotation=None, name="Look"):
    return obj(name, [comp("MeshRenderer", {"mesh": mesh, "color": colour})], position=position,
               rotation=rotation, scale=scale)


def _raiser(channel):
    """A course trigger that raises a channel when the vehicle drives in."""
    return [comp("OnTriggerReation", {"action": CALL_EVENT, "eventToCall": channel}), comp("EventRaiser")]


def _pop(colour):
    """A balloon's burst, shown when it is shot down."""
    return obj("Pop", [comp("ParticleSystem", {
        "duration": 0.4, "loop": False, "playOnAwake": True, "startLifetime": 0.6, "startSpeed": 6,
        "startSize": 0.35, "startColor": colour, "rateOverTime": 0, "bursts": [{"time": 0, "count": 18}],
        "maxParticles": 18, "shape": {"shape": 0, "radius": 0.5}, "simulationSpace": 1})], active=False)


def _drum(name, position, path):
    return obj(name, [comp("CapsuleCollider", {"radius": 0.6, "height": 1.4}),
                      comp("Explosion", {"settings": {"fragmentsPerAxis": 2, "explosionForce": 10}}),
                      comp("HealthManagerDrum", {"health": DRUM_HEALTH, "destroyOnDeath": path}),
                      comp("MeshRenderer", {"mesh": 2, "color": "#c0392b"})],
               [_look(2, "#f1c40f", (1.22, 0.12, 1.22), (0, 0.2, 0), name="Band")],
               position=position, scale=(1.2, 1.4, 1.2), tag="Enemy")


class Course:
    def __init__(self, level, width):
        self.level = level
        self.name = "Level%d" % level
        self.width = width
        self.x = 0.0
        self.y = 0.0
        self.z = 0.0
        self.yaw = 0.0
        self.pieces = []       # the environment's course pieces
        self.straights = []    # (x, z, yaw, length, road top) of each straight, where props stand beside
        self.ramps = []        # (x, z, yaw) at the foot of each ramp
        self.items = []        # the template's run content, under "<level>/Course"
        self.route = [(0.0, 0.0, 0.0)]
        self.checkpoints = []  # (position, yaw) on the road
        self.tutorial = []     # level 0's tutorial pickups, under "<level>/Tutorial"
        self.enemies = 0       # shooting targets, the level's enemiesToKill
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

    def spot(self, ahead, height, side=0.0):
        x, z = self.at(ahead, side)
        return (x, height, z)

    def path(self, name):
        return "%s/Course/%s" % (self.name, name)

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

    # ---- run content --------------------------------------------------------------------------------

    def _item(self, kind, comps, position, children=(), tag=None, yaw=None):
        name = self._name(kind)
        self.items.append(obj(name, comps, children, position=position,
                              rotation=(0, self.yaw if yaw is None else yaw, 0), tag=tag))
        return name

    def star(self, position):
        """A star: 100 coins through "StarPicked". `position` is where the vehicle's root passes."""
        return self._item("Star", [_trigger((3, 3, 2.5)), comp("PickUp_Class", {"eventToCall": STAR_PICKED})],
                          position, [_look(2, STAR_COLOUR, (1.3, 0.18, 1.3), (0, 0.3, 0), (90, 0, 0))])

    def nitro(self, position):
        # The vehicle's nitro fills up from it, hides it and shows it again 3 s later. The level's first is
        # tagged "AutoNitro": in kids mode it also fires the nitro by itself.
        tag = "Nitor" if "Nitro" in self.counts else "AutoNitro"
        return self._item("Nitro", [_trigger((3, 3, 2))], position,
                          [_look(2, "#e53935", (0.8, 1.4, 0.8), (0, 0.2, 0)),
                           _look(2, "#f4f4f4", (0.82, 0.3, 0.82), (0, 0.5, 0), name="Band")], tag=tag)

    def _effect_pickup(self, kind, channel, colour, position):
        """A pickup that raises its channel once and goes: "GamePlay" shows its effect (and a health pickup
        gives health back)."""
        return self._item(kind, [_trigger((3, 3, 2.5)), comp("PickUp_Class", {"eventToCall": channel})], position,
                          [_look(0, colour, (1.1, 1.1, 1.1), (0, 0.2, 0)),
                           _look(0, "#f4f4f4", (1.14, 0.25, 0.4), (0, 0.2, 0), name="Cross")])

    def health(self, position):
        return self._effect_pickup("Health", HEALTH_PICKED, "#43a047", position)

    def oil(self, position):
        return self._effect_pickup("Oil", OIL_PICKED, "#5d4037", position)

    def rocket(self, position):
        return self._effect_pickup("Rocket", ROCKET_PICKED, "#f0a020", position)

    def canister(self, position):
        """A nitro canister (tagged "Nos"): driven through, it greys out and the meter's picture fills."""
        return self._item("Canister", [_trigger((3, 3, 2)), comp("MeshRenderer", {"mesh": 2, "color": "#36c5f0"})],
                          position, tag="Nos")

    def boost(self, position):
        return self._item("Boost", [_trigger((3, 3, 2)), comp("BoostPickUP", {"boostPickUp": BOOST_PICKED})],
                          position, [_look(1, "#36c5f0", (1.6, 0.5, 1.2), (0, -0.3, 0)),
                                     _look(1, "#36c5f0", (1.6, 0.5, 1.2), (0, 0.4, 0), name="Chevron")])

    def gun(self, position):
        return self._item("Gun", [_trigger((3, 3, 2)),
                                  comp("Gun", {"eventToTrigger": GUN_PICKED, "gunNo": 0,
                                               "tagToDetect": "Player"})],
                          position, [_look(0, "#2a2a2a", (0.7, 0.6, 1.2)),
                                     _look(2, "#2a2a2a", (0.25, 1.2, 0.25), (0, 0.1, 1.0), (90, 0, 0),
                                           name="Barrel")])

    def _road_trigger(self, kind, ahead, comps, depth=1.5, height=4.0, base=None):
        """A volume across the road `ahead` of the walker, from `base` (the road) up."""
        bottom = self.y if base is None else base
        return self._item(kind, [_trigger((self.width, height, depth))] + comps,
                          self.spot(ahead, bottom + height / 2))

    def _spread(self, length, stars, pickup):
        """Stars evenly along the next `length` metres of straight road, a pickup after them."""
        slots = stars + (1 if pickup else 0)
        for k in range(slots):
            position = self.spot(length * (k + 1) / (slots + 1), self.y + RIDE_HEIGHT + 0.4)
            if k < stars:
                self.star(position)
            else:
                {"nitro": self.nitro, "boost": self.boost, "gun": self.gun, "health": self.health,
                 "oil": self.oil, "rocket": self.rocket, "canister": self.canister}[pickup](position)

    # ---- pieces -------------------------------------------------------------------------------------

    def straight(self, length, rails=True, stars=0, pickup=None):
        w = self.width
        self.straights.append((self.x, self.z, self.yaw, length, self.y))
        self._spread(length, stars, pickup)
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

    def bend(self, angle, radius, item=None):
        """A bend of chords of at most 10 degrees; `item` ("star", or a tutorial pickup's name) sits on the
        middle joint, where the vehicle passes."""
        steps = max(2, int(math.ceil(abs(angle) / 10.0)))
        turn = angle / steps
        chord = 2 * radius * math.sin(math.radians(abs(turn)) / 2)
        for k in range(steps):
            self.yaw += turn / 2
            self.straight(chord, rails=True)
            self.yaw += turn / 2
            # A square pad over each joint closes the notch on the outside of the bend.
            self._box("Pad", "Asphalt", 0, self.width, self.y - ROAD_THICKNESS / 2 - 0.01,
                      (self.width, ROAD_THICKNESS, self.width))
            if item and k == steps // 2 - 1:
                position = self.spot(0, self.y + RIDE_HEIGHT + 0.4)
                if item == "star":
                    self.star(position)
                else:
                    self.tutorial_pickup(item, position)

    def jump(self, ramp, rise, gap, counted=True):
        """A ramp at the end of the road, a gap (nothing under it but the ground or the lake), and the road
        again at the old height. With gap 0 the ramp is a kicker onto the road that goes on. A counted jump
        starts the air score on the ramp and stops it past the landing."""
        self._wedge("Ramp", ramp / 2, ramp, self.y, rise)
        self.ramps.append((self.x, self.z, self.yaw))
        if counted:
            self._road_trigger("AirStart", ramp * 0.5, _raiser(AIR_START), base=self.y + rise * 0.5 - 0.5)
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
        if counted:
            self._road_trigger("AirStop", 16, _raiser(AIR_STOP))

    def flight(self, ramp, rise, gap, full, turn):
        """A ramp into a gap too long to jump. A trigger on the ramp carries the vehicle, paused and in slow
        motion, toward a point over the gap; from there it flies on with the speed it had on the ramp and
        lands on the far side. `full`: the move goes all the way to the point (doDisableAuto off); otherwise
        it lets go after a second, short of it, and the point is set so that it lets go at the same place.
        `turn` also straightens the vehicle onto the road's heading (only with doDisableAuto: a turn without
        it would hold the vehicle until it is within 0.2 m of the point, which a move stops short of)."""
        assert not (turn and full)
        y0 = self.y
        self._wedge("Ramp", ramp / 2, ramp, y0, rise)
        self.ramps.append((self.x, self.z, self.yaw))
        self._road_trigger("AirStart", ramp * 0.35, _raiser(AIR_START), base=y0 + rise * 0.35 - 0.5)
        entry = ramp * 0.75
        start = (entry - NOSE, y0 + rise * (entry - NOSE) / ramp + RIDE_HEIGHT)
        release = (ramp + gap - RELEASE_SHORT, y0 + RELEASE_HEIGHT + RIDE_HEIGHT)
        share = 1.0 if full else AUTO_SHARE
        target = (start[0] + (release[0] - start[0]) / share, start[1] + (release[1] - start[1]) / share)
        name = self._name("FlightTarget")
        self.items.append(obj(name, position=self.spot(target[0], target[1]), rotation=(0, self.yaw, 0)))
        camera = self._action_camera(ramp + gap / 2, y0)
        self._road_trigger("Flight", entry, [comp("OnTriggerReation", {
            "action": ASSIGN_POSITION_AND_ROTATION if turn else ASSIGN_POSITION, "target": self.path(name),
            "doDisableAuto": not full}),
            # Light on the air while it flies: "GamePlay" lowers the downforce until the landing.
            comp("OnTriggerReation", {"action": CALL_EVENT, "eventToCall": DOWNFORCE_OFF}),
            # The action camera beside the gap comes on and its timer starts.
            comp("OnTriggerReation", {"action": ENABLE_TARGET, "target": self.path(camera)}),
            comp("OnTriggerReation", {"action": CALL_EVENT, "eventToCall": self._camera_channel(camera)})],
            base=y0 + rise * entry / ramp - 0.5)
        # Stars on the line the vehicle is carried along, all before the point where it is let go.
        for share_of_way in ((0.3, 0.6, 0.9) if full else (0.3, 0.55)):
            way = share_of_way * share
            self.star(self.spot(start[0] + (target[0] - start[0]) * way,
                                start[1] + (target[1] - start[1]) * way))
        self._point(ramp / 2, y0 + rise / 2)
        self._point(ramp, y0 + rise)
        self._point(ramp + gap / 2, release[1])
        self._advance(ramp + gap)
        self._point(0)
        self._road_trigger("AirStop", 40, _raiser(AIR_STOP))

    def _camera_channel(self, camera):
        return "%s%s" % (self.name, camera)

    def _action_camera(self, ahead, height):
        """A camera beside a gap that turns to the vehicle in flight and closes in, in slow motion, for a
        few seconds; the level's own channel starts its timer."""
        name = self._name("ActionCamera")
        x, y, z = self.spot(ahead, height + 7, side=-(self.width / 2 + 14))
        self.items.append(obj(name, [comp("Camera", {"depth": 1, "fieldOfView": 55, "farClipPlane": 1500}),
                                     comp("LookAtActionCameraToTargetedObject", {"actionCameraTime": 2.5}),
                                     # Each time it switches on, its constraint is pointed at the vehicle.
                                     comp("LookAtConstraint"), comp("AssignPlayerToActionCamera")],
                              position=(x, y, z), rotation=(15, self.yaw + 60, 0), active=False))
        self.items.append(obj(name + "Timer", [comp("GameEventListener", {
            "gameEvent": self._camera_channel(name),
            "response": [call(self.path(name), "CheckForCoroutineStack",
                              component="LookAtActionCameraToTargetedObject")]})]))
        return name

    def shooting_area(self):
        """A gun on the approach, then a stretch where the vehicle is stopped and held to shoot at balloons
        drifting over the road ahead. Its controls come back when it drives on through the end trigger, or
        by themselves after a few seconds (on a phone the pedals are hidden while shooting)."""
        self.straight(35, stars=1, pickup="gun")
        group = self._name("Shooting")
        base = self.path(group)
        targets = []
        waypoints = [obj("Point%d" % k, position=(side, high, ahead)) for k, (side, high, ahead) in
                     enumerate([(-7, 6, 34), (6, 8, 40), (-3, 10, 48), (7, 6, 54), (0, 7, 44), (-6, 9, 58)])]
        for k, (side, high, ahead) in enumerate([(-4, 7, 38), (4, 8, 46), (0, 6, 52), (-5, 9, 56)]):
            colour = ["#e53935", "#ffd23f", "#1e88e5", "#43a047"][k]
            balloon = "%s/Targets/Balloon%d" % (base, k)
            targets.append(obj("Balloon%d" % k, [
                comp("Rigidbody", {"mass": 1, "isKinematic": True, "useGravity": False}),
                comp("SphereCollider", {"radius": 0.9}),
                comp("Balloons", {"waypoints": base + "/Targets/Waypoints", "speed": 4}),
                # Shot down, it pops, stops drifting and falls; "GamePlay" counts the kill.
                comp("EnemyHealthManager", {"health": TARGET_HEALTH, "damageEvent": ENEMY_KILLED,
                                            "destroyEffect": balloon + "/Pop"})],
                [_look(3, colour, (1.8, 2.1, 1.8)), _look(2, "#f4f4f4", (0.05, 1.6, 0.05), (0, -1.8, 0),
                                                          name="String"), _pop(colour)],
                position=(side, high, ahead), tag="Enemy", active=False))
        self.enemies += len(targets)
        children = [
            # The volume the vehicle drives into; it switches itself off, so it fires once.
            obj("Area", [_trigger((self.width, 4, 2)), comp("OnTriggerReation", {
                "action": SHOOT_IN_AREA, "eventToCall": SHOOTING_START, "target": base + "/Targets",
                "positionAssign": base + "/Hold"}), comp("AreaTriggerHandler")], position=(0, 2, 0)),
            # Where the vehicle is put to shoot, facing the balloons.
            obj("Hold", position=(0, RIDE_HEIGHT, 14)),
            # Driving on from the shooting place brings the steering buttons back.
            obj("HoldZone", [_trigger((self.width, 4, 4)), comp("OnTriggerExitReaction")], position=(0, 2, 14)),
            obj("Targets", children=targets + [obj("Waypoints", children=waypoints)]),
            # Started by "ShootingStart": its clip raises "ShootingEnd" when the window is over.
            obj("Timer", [comp("Animator", {"controller": "ShootingWindow"}),
                          comp("OnTriggerReation", {"action": CALL_EVENT, "eventToCall": SHOOTING_END})],
                active=False),
            # The balloons rise when the vehicle stops to shoot, and go when the shooting ends.
            obj("OnStart", [comp("GameEventListener", {
                "gameEvent": SHOOTING_START, "response": [call(base + "/Timer", "SetActive", True)] + [
                    call("%s/Targets/Balloon%d" % (base, k), "SetActive", True)
                    for k in range(len(targets))]})]),
            # The balloons go; a reset from now on returns to the shooting place, past the spent area.
            obj("OnEnd", [comp("GameEventListener", {
                "gameEvent": SHOOTING_END, "response": [
                    call(base + "/Targets", "SetActive", False),
                    call("@GameManager", "CheckPointEnter", base + "/Hold", "GameManager")]})]),
            obj("End", [_trigger((self.width, 4, 2))] + _raiser(SHOOTING_END), position=(0, 2, 62)),
            # A drum beside the hold point: shot, it blows apart.
            _drum("Drum", (self.width / 2 - 2.2, 0.7, 24), base + "/Drum"),
        ] + [
            # Spiked blocks at the road's edges on the way in: a vehicle that scrapes one is hurt.
            # Tagged "Pickup": a vehicle that hits one throws sparks.
            obj("Spikes%d" % k, [comp("BoxCollider"), comp("ObstaclePlayerDamager"),
                                 comp("MeshRenderer", {"mesh": 0, "color": "#5b5f66"})],
                [_look(1, "#c9ccd1", (1, 0.5, 0.8), (0, 0.7, 0), name="Spike")],
                position=(side * (self.width / 2 - 0.9), 0.4, -12 - 8 * k), scale=(1, 0.8, 1.6), tag="Pickup")
            for k, side in enumerate((-1, 1))]
        self.items.append(obj(group, children=children, position=self.spot(0, self.y),
                              rotation=(0, self.yaw, 0)))
        # Past the targets, health back for what the spikes took, and rockets.
        self.straight(75, pickup="health")
        self.straight(20, pickup="rocket")

    def tutorial_pickup(self, name, position):
        if name == "BoosterToPick":
            comps = [_trigger((3, 3, 2)), comp("BoostPickUP", {"boostPickUp": BOOST_PICKED})]
            look = [_look(1, "#36c5f0", (1.6, 0.6, 1.4))]
        else:
            comps = [_trigger((3.5, 3, 2.5)), comp("PickUp_Class", {"eventToCall": TUTORIAL_CHANNELS[name]})]
            look = [_look(3, "#43a047", (1.1, 1.1, 1.1), (0, 0.2, 0))]
        # Only the first shows at the start; each step of the tutorial reveals the next.
        self.tutorial.append(obj(name, comps, look, position=position, active=name == "BackPickUp"))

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
        """The level's surroundings: the sun and sky, the ground or the lake, the course pieces, the finish.
        The ground and the lake cast no shadow: nothing stands under them, and the light's depth map is
        spared the whole square they fill."""
        w = self.width
        objects = [obj("Sun", [comp("Light", {"intensity": 1.1, "ambient": 0.4, "shadows": True}), sky()],
                       rotation=(50, -30, 0))]
        e = self.extent
        cx, cz = (e[0] + e[1]) / 2, (e[2] + e[3]) / 2
        sx, sz = e[1] - e[0] + 120, e[3] - e[2] + 120
        if self.level in WATER_LEVELS:
            objects.append(obj("Lake", [comp("MeshRenderer", {"mesh": 0, "material": "Water", "castShadows": False}),
                                        comp("BoxCollider", {"isTrigger": True}),
                                        # The water drifts.
                                        comp("ScrollUV", {"scrollSpeed_X": 0.03, "scrollSpeed_Y": 0.015})],
                               position=(cx, (WATER_TOP + LAKE_BED_TOP) / 2, cz),
                               scale=(sx, WATER_TOP - LAKE_BED_TOP, sz), tag="Water"))
            objects.append(obj("LakeBed", [comp("MeshRenderer", {"mesh": 0, "material": "Sand", "castShadows": False}),
                                           comp("BoxCollider")],
                               position=(cx, LAKE_BED_TOP - 1, cz), scale=(sx, 2, sz)))
        else:
            objects.append(obj("Ground", [comp("MeshRenderer", {"mesh": 0, "material": "Grass", "castShadows": False}),
                                          comp("BoxCollider")],
                               position=(cx, DRY_GROUND_TOP - 1, cz), scale=(sx, 2, sz)))
        # "wall" marks what the course is built of.
        objects.append(obj("Course", [comp("wall")], children=self.pieces))
        water = self.level in WATER_LEVELS
        objects.append(props.along(self, WATER_TOP if water else DRY_GROUND_TOP, water))
        objects.append(props.sights(self, WATER_TOP if water else DRY_GROUND_TOP, water))
        objects.append(self._crash_zones(cx, cz, sx, sz))
        objects.append(self._scenery())
        (fx, fy, fz), fyaw = self.finish
        objects.append(obj("Finish", [comp("BoxCollider", {"isTrigger": True, "size": vec(w + 2, 5, 2)}),
                                      comp("FinishEntrance")],
                           [obj("Banner", [comp("MeshRenderer", {"mesh": 0, "material": "Finish"})],
                                position=(0, 3.2, 0), scale=(w + 2, 1.2, 0.4)),
                            obj("PostL", [comp("MeshRenderer", {"mesh": 0, "material": "Finish"})],
                                position=(-(w / 2 + 1), 0.2, 0), scale=(0.5, 5.4, 0.5)),
                            obj("PostR", [comp("MeshRenderer", {"mesh": 0, "material": "Finish"})],
                                position=(w / 2 + 1, 0.2, 0), scale=(0.5, 5.4, 0.5))],
                           position=(fx, fy + 2.5, fz), rotation=(0, fyaw, 0), tag="EndPoint"))
        return document(objects)

    def _cut_scene(self):
        """The opening tour: five shots along the route, each a camera looking at a point of it with a caption,
        over a canvas that keeps touches off the controls until the player gets control."""
        base = "%s/CutScene" % self.name
        captions = ["LEVEL %d" % self.level, "RAMPS AND GAPS", "KEEP IT ON THE ROAD", "GRAB THE STARS",
                    "REACH THE FINISH"] if self.level else [
            "TUTORIAL", "LEARN TO DRIVE", "ONE CONTROL AT A TIME", "GRAB THE GREEN ORBS", "REACH THE FINISH"]
        shots, panels = [], []
        for k in range(5):
            px, py, pz = self.route[min(len(self.route) - 1, k * (len(self.route) - 1) // 4)]
            side = 16 if k % 2 else -16
            cx, cy, cz = px + side * 0.7, py + 9, pz - 14
            dx, dy, dz = px - cx, py - cy, pz - cz
            yaw = math.degrees(math.atan2(dx, dz))
            pitch = math.degrees(math.atan2(-dy, math.hypot(dx, dz)))
            shots.append(obj("Shot%d" % k, [comp("Camera", {"depth": 2, "fieldOfView": 50, "farClipPlane": 1500})],
                             position=(cx, cy, cz), rotation=(pitch, yaw, 0), active=False))
            panels.append(obj("Panel%d" % k, [stretch()], [
                obj("Bar", [rect("bottom", (0, 70), (1280, 140)), image("#000000b0", raycast=False)],
                    [label("Caption", captions[k], size=(1000, 100), font=54, color="#ffd23f")])], active=False))
        overlay = obj("Overlay", [comp("Canvas", {"sortingOrder": 4}),
                                  # Touches stop here while the tour plays.
                                  stretch(), image("#00000000")], panels)
        return obj("CutScene", [
            comp("Camera", {"depth": 1, "fieldOfView": 50, "farClipPlane": 1500}),
            comp("StartingCutScene", {"StartCutSceneCameras": ["%s/Shot%d" % (base, k) for k in range(5)],
                                      "PanelsStartCutScene": ["%s/Overlay/Panel%d" % (base, k) for k in range(5)]})],
            shots + [overlay], position=(0, 40, -40), rotation=(30, 0, 0), active=False)

    def _tutorial_object(self):
        """Level 0's tutorial: the controller, its hints beside the controls (naming the keys as well), the
        continue screen, and the listeners that run a step as each pickup is driven through."""
        base = "%s/TutorialController" % self.name
        hints = "%s/Hints" % base

        def hint(name, text_, anchor, at, size=(420, 70)):
            return obj(name, [rect(anchor, at, size), image("#101820d0", raycast=False)],
                       [label("Text", text_, size=size, font=24, color="#ffd23f")], active=False)

        continue_screen = obj("ContinueScreen", [stretch(), image("#101820b0")], [
            label("Text", "Drive through the green orbs: each one teaches a control.", at=(0, 60),
                  size=(1000, 80), font=34),
            button("Continue", "CONTINUE", "center", (0, -60), (300, 90),
                   [call(base, "ContinueBtnPressed", component="TutorialLevelController")])], active=False)
        # The phone's words, and the desktop's, which name the keys (PlatformHud puts them in).
        texts = [("RaceTapHere", "Hold GO to drive", "Hold W or Up to drive"),
                 ("BrakeTapHere", "BRAKE slows down and reverses", "S or Down brakes, then reverses"),
                 ("BoostTapHere", "Tap NOS for a boost", "Press N for a boost"),
                 ("RightTapHere", "> steers right", "D or Right steers right"),
                 ("LeftTapHere", "< steers left", "A or Left steers left"),
                 ("ResetTapHere", "RESET: back to the last checkpoint", "RETURN: back to the last checkpoint")]
        phone = {n: t for n, t, _ in texts}
        canvas = obj("Hints", [comp("Canvas", {"sortingOrder": 3}), comp("PlatformHud", {
            "hints": ["%s/%s/Text" % (hints, n) for n, _, _ in texts], "desktopHints": [d for _, _, d in texts]})], [
            hint("RaceTapHere", phone["RaceTapHere"], "right", (-250, -70)),
            hint("BrakeTapHere", phone["BrakeTapHere"], "right", (-300, 10), (560, 70)),
            hint("BoostTapHere", phone["BoostTapHere"], "right", (-250, 90)),
            hint("RightTapHere", phone["RightTapHere"], "left", (250, -70)),
            hint("LeftTapHere", phone["LeftTapHere"], "left", (250, 10)),
            hint("ResetTapHere", phone["ResetTapHere"], "top-right", (-260, -150), (480, 70)),
            continue_screen])
        steps = [("TutorialBackPicked", "EnableBrakeControls"), ("TutorialRightPicked", "EnableRightControls"),
                 ("TutorialLeftPicked", "EnableLeftControls"), ("TutorialBasicPicked", "BasicTutorialCompleted"),
                 (BOOST_PICKED, "EnableBoostControls")]
        listeners = obj("Steps", children=[
            obj(op, [comp("GameEventListener", {"gameEvent": channel, "response": [
                call(base, op, component="TutorialLevelController")]})]) for channel, op in steps])
        pickups = {p["name"]: "%s/Tutorial/%s" % (self.name, p["name"]) for p in self.tutorial}
        fields = {"hideRightControls": True, "hideLeftControls": True, "hideBrakeBtn": True, "hideBoostBtn": True,
                  "hidePauseBtn": True, "hideResetBtn": True,
                  "raceTapHere": hints + "/RaceTapHere", "brakeTapHere": hints + "/BrakeTapHere",
                  "rightTapHere": hints + "/RightTapHere", "leftTapHere": hints + "/LeftTapHere",
                  "boostTapHere": hints + "/BoostTapHere", "resetTapHere": hints + "/ResetTapHere",
                  "continueScreen": hints + "/ContinueScreen",
                  "backPickUp": pickups["BackPickUp"], "rightPickUp": pickups["RightPickUp"],
                  "leftPickUp": pickups["LeftPickUp"], "basicTutorialPickUp": pickups["BasicTutorialPickUp"],
                  "boosterToPick": pickups["BoosterToPick"]}
        return obj("TutorialController", [comp("TutorialLevelController", fields),
                                          comp("TutorialButtonHiderEventCaller"),
                                          comp("TutorialButtonShowerEventCaller")], [canvas, listeners])

    def _scenery(self):
        """Beside the start: a windmill turning in the wind, and birds now and then."""
        ground = DRY_GROUND_TOP if self.level not in WATER_LEVELS else WATER_TOP
        x = -(self.width / 2 + 14)
        blades = obj("Blades", [comp("rotator", {"speed": 4})], [
            obj("Blade%d" % k, [comp("MeshRenderer", {"mesh": 0, "color": "#f4f4f4"})], rotation=(0, 0, 90 * k),
                scale=(0.8, 11, 0.2)) for k in range(2)], position=(0, 13, -1.2))
        tower = obj("Tower", [comp("MeshRenderer", {"mesh": 2, "color": "#b0a089"})], position=(0, 6.5, 0),
                    scale=(1.6, 13, 1.6))
        windmill = obj("Windmill", children=[tower, blades], position=(x - 16, ground, 70))
        birds = obj("Birds", [comp("AudioSource", {"playOnAwake": False, "volume": 0.12}),
                              comp("GP_RandomSounds", {"audioSource": "Scenery/Birds",
                                                       "audioClips": ["Bird0", "Bird1", "Bird2"]})])
        return obj("Scenery", children=[windmill, birds])

    def _crash_zones(self, cx, cz, sx, sz):
        """Volumes that catch a vehicle off the course: the grass around and under a dry course (a lake
        resets the vehicle by itself), and a floor far below everything for one that leaves the world's
        edge. Each raises "GroundCrash": the screen turns gray, and the vehicle is put back for a life."""
        def zone(name, position, size):
            return obj(name, [_trigger(size), comp("OnTriggerReation", {"action": CALL_EVENT,
                                                                         "eventToCall": GROUND_CRASH}),
                              comp("EventRaiser")], position=position)
        zones = [zone("Fall", (cx, FALL_DEPTH, cz), (sx + 800, 10, sz + 800))]
        if self.level not in WATER_LEVELS:
            zones.insert(0, zone("Grass", (cx, DRY_GROUND_TOP + CRASH_LAYER / 2 - 0.2, cz),
                                 (sx, CRASH_LAYER + 0.4, sz)))
        return obj("CrashZones", children=zones)

    def _start_area(self):
        """Beside the first straight, right of the road (the environment's sights stand left), one of three in
        turn: a marshal who waves the flag now and then, a gate whose bar lifts as the vehicle comes, or on a
        dry course a few footballs that hop up when the vehicle passes and vanish into the ground's goal (one
        a level keeps the headless runs as quick as they were)."""
        name, w = self.name, self.width
        base = self.path("StartArea")
        x = w / 2 + 8
        items = []
        kind = ["marshal", "gate", "balls"][self.level % 3]
        if kind == "balls" and self.level in WATER_LEVELS:
            kind = "gate"
        if kind == "marshal":
            items.append(self._marshal(base, x))
        elif kind == "gate":
            items += self._gate(base)
        else:
            items += self._footballs(base, x)
        return obj("StartArea", children=items)

    def _marshal(self, base, x):
        # The marshal: its clip dips the flag and shows it again, each time WaitAndAnimate asks.
        return obj("Marshal", [comp("Animator", {"controller": "MarshalWave"}),
                        comp("WaitAndAnimate", {"_animator": base + "/Marshal", "waitTime": 1,
                                                "repeateTime": 3}),
                        comp("DisableTargetObjectByAnimator", {"target": base + "/Marshal/Flag"}),
                        comp("AnimatorIK", {"leftHandPos": base + "/Marshal/Flag/Grip",
                                            "rightHandPos": base + "/Marshal/Flag/Grip",
                                            "leftFootPos": base + "/Marshal", "rightFootPos":
                                            base + "/Marshal"})], [
            _look(2, "#1e88e5", (0.7, 1.2, 0.5), (0, 0.6, 0), name="Body"),
            _look(3, "#f1c27d", (0.45, 0.45, 0.45), (0, 1.45, 0), name="Head"),
            obj("Flag", children=[_look(2, POLE_COLOUR, (0.06, 1.6, 0.06), (0.4, 1.6, 0), name="Pole"),
                                  _look(0, "#f4f4f4", (0.8, 0.5, 0.04), (0.8, 2.1, 0), name="Cloth"),
                                  obj("Grip", position=(0.4, 1.0, 0))])],
            position=(x - 3, DRY_GROUND_TOP if self.level not in WATER_LEVELS else 0.0, 8), rotation=(0, -90, 0))

    def _gate(self, base):
        w = self.width
        items = []
        # The gate's bar lifts when the vehicle drives into the sensor before it.
        items.append(obj("GateSensor", [_trigger((w, 4, 1.5)), comp("OnTriggerReation", {
            "action": ENABLE_TARGETS_ANIMATOR, "animator": base + "/Gate/Bar"})], position=(0, 2, 24)))
        items.append(obj("Gate", children=[
            _look(2, POLE_COLOUR, (0.4, 7, 0.4), (-(w / 2 + 1.5), 3.5, 0), name="PostL"),
            _look(2, POLE_COLOUR, (0.4, 7, 0.4), (w / 2 + 1.5, 3.5, 0), name="PostR"),
            obj("Bar", [comp("Animator", {"controller": "GateLift"}, enabled=False)],
                [_look(0, "#e53935", (w + 3, 0.4, 0.3), name="Look")], position=(0, 6.6, 0))],
            position=(0, 0, 32)))
        return items

    def _footballs(self, base, x):
        name, w = self.name, self.width
        items = []
        balls = base + "/Balls"
        out, gone = "%sBallsOut" % name, "%sBallsGone" % name
        ground = DRY_GROUND_TOP
        items.append(obj("Release", [_trigger((w, 4, 1.5)), comp("OnTriggerReation", {
            "action": ENABLE_TARGET, "target": balls})], position=(0, 2, 14)))
        # Shown, each ball is kicked up; the goal opens under them 0.2 s later and takes them as they
        # come down (and closes 3 s on, or as soon as the balls are cleared away).
        items.append(obj("Balls", [comp("OnTriggerReation", {"action": ON_ENABLE_CALL_EVENT, "eventToCall": out}),
                                   comp("OnTriggerReation", {"action": ON_DISABLE_CALL_EVENT,
                                                             "eventToCall": gone})], [
            obj("Ball%d" % k, [comp("Rigidbody", {"mass": 0.45}), comp("SphereCollider", {"radius": 0.35}),
                               comp("MeshRenderer", {"mesh": 3, "color": "#f4f4f4"}),
                               comp("AdForceDownward", {"rb": "%s/Ball%d" % (balls, k), "speed": -3})],
                position=(x + 1.2 * k, ground + 0.36, 20 + 0.8 * k), scale=(0.7, 0.7, 0.7), tag="FootBall")
            for k in range(3)], active=False))
        items.append(obj("Goal", [_trigger((6, 0.5, 5)), comp("DestroyObjectsTrigger"),
                                  comp("WaitAndDisable", {"waitTime": 3})],
                         position=(x + 1.2, ground + 0.25, 21), active=False))
        items.append(obj("GoalOpens", [comp("GameEventListener", {"gameEvent": out, "response": [
            call(base + "/Goal", "SetActive", True)]})]))
        items.append(obj("GoalCloses", [comp("GameEventListener", {"gameEvent": gone, "response": [
            call(base + "/Goal", "SetActive", False)]})]))
        items.append(obj("Clear", [_trigger((w, 4, 1.5)), comp("OnTriggerReation", {
            "action": DISABLE_TARGET, "target": balls})], position=(0, 2, 44)))
        return items

    def template(self):
        name = self.name
        w = self.width
        gates = []
        for k, ((x, y, z), yaw) in enumerate(self.checkpoints):
            gate = "%s/CheckPoints/CheckPoint%d" % (name, k)
            gates.append(obj("CheckPoint%d" % k,
                             [comp("BoxCollider", {"isTrigger": True, "size": vec(w + 2, 5, 1.5)}),
                              # Driving through makes the first child the point a reset returns to.
                              comp("CheckpointTrigger", {"targetPos": gate + "/Pose"})],
                             [obj("Pose", position=(0, -1.3, 0)),
                              obj("PostL", [comp("MeshRenderer", {"mesh": 0, "material": "CheckPoint"})],
                                  position=(-(w / 2 + 1), 0, 0), scale=(0.4, 5, 0.4)),
                              obj("PostR", [comp("MeshRenderer", {"mesh": 0, "material": "CheckPoint"})],
                                  position=(w / 2 + 1, 0, 0), scale=(0.4, 5, 0.4))],
                             position=(x, y + 2.5, z), rotation=(0, yaw, 0), tag="CheckPoint"))
        environment = "Env%d" % self.level
        # Invisible markers on the reset poses (their renderers go on the first frame).
        markers = [obj("Marker%d" % k, [comp("MeshRenderer", {"mesh": 0, "color": "#ff00ff"}), comp("Waypoint")],
                       position=(x, y + 0.5, z), scale=(0.5, 0.5, 0.5))
                   for k, ((x, y, z), _) in enumerate(self.checkpoints)]
        children = [obj("Start", position=(0, 1.2, 6), rotation=(0, 0, 0)),
                    obj("CheckPoints", [comp("detectection")], children=gates),
                    obj("Markers", [comp("waypointno")], children=markers),
                    obj("Course", children=self.items + [self._start_area()])]
        if self.tutorial:
            children.append(obj("Tutorial", children=self.tutorial))
            children.append(self._tutorial_object())
        cut_scene = self.level in CUT_SCENE_LEVELS
        if cut_scene:
            children.append(self._cut_scene())
        root = obj(name, [
            comp("LevelInfo", {"vehiclePos": name + "/Start", "checkPoints": name + "/CheckPoints",
                               "levelReward": reward(self.level), "EnvironmentToLoad": environment,
                               "enemiesToKill": self.enemies, "levelType": 0, "doesDependOnCutScene": cut_scene,
                               "cutSceneCamera": name + "/CutScene" if cut_scene else None}),
            # The environment differs per level, so the level carries the behaviour that waits for it.
            comp("SetActiveScene", {"sceneName": environment}),
            comp("AutoDrive", {"Points": [vec(*p) for p in self.route]}),
        ], children)
        return document([root])


# The clip that times a shooting stop, and its controller (written under content/assets/).
def assets():
    return {
        "animations/ShootingWindow.json": {"length": SHOOTING_WINDOW, "loop": False, "curves": [],
                                           "events": [{"time": SHOOTING_WINDOW, "operation": "RaiseEvent"}]},
        "animators/ShootingWindow.json": {"states": [{"name": "Window", "clip": "ShootingWindow"}]},
        # The start gate's bar lifts out of the way (its animator is switched on by the sensor).
        "animations/GateLift.json": {"length": 1.2, "loop": False, "curves": [
            {"path": "", "property": "position", "keys": [[0, 0, 6.6, 0], [1.2, 0, 10, 0]]}]},
        "animators/GateLift.json": {"states": [{"name": "Lift", "clip": "GateLift"}]},
        # The marshal dips the flag out of sight and brings it back up.
        "animations/MarshalWave.json": {"length": 0.8, "loop": False, "curves": [
            {"path": "", "property": "rotation", "keys": [[0, 0, -90, 0], [0.4, 0, -70, 0], [0.8, 0, -90, 0]]}],
            "events": [{"time": 0.2, "operation": "DisableObject"}, {"time": 0.6, "operation": "EnableObject"}]},
        "animators/MarshalWave.json": {
            "parameters": [{"name": "Animate", "type": "trigger"}],
            "states": [{"name": "Idle", "clip": "MarshalIdle"}, {"name": "Wave", "clip": "MarshalWave"}],
            "defaultState": "Idle",
            "transitions": [{"from": "Idle", "to": "Wave", "conditions": [{"parameter": "Animate", "mode": "if"}]},
                            {"from": "Wave", "to": "Idle", "exitTime": 1}]},
        "animations/MarshalIdle.json": {"length": 1, "loop": True, "curves": []},
    }


# ---- level plans ------------------------------------------------------------------------------------

# The sections of each level after its opening straight, in order; each ends at a checkpoint.
#   jump    a counted jump over a gap          double  two counted jumps, the first shorter
#   bend    a bend, alternately left and right  climb   up onto a plateau and down again (later: off its end)
#   flight  a forced-placement flight over a gap too long to jump, in slow motion
#   shoot   a gun pickup, then a shooting area
PLANS = {
    1: "jump bend climb",
    2: "bend shoot jump",
    3: "jump shoot bend",
    4: "flight bend climb",
    5: "double bend jump",
    6: "climb flight bend jump",
    7: "bend double flight",
    8: "jump climb flight bend",
    9: "flight bend double climb",
    10: "climb bend flight jump",
    11: "double flight bend climb",
    12: "jump shoot climb flight",
    13: "bend shoot flight double",
    14: "flight climb bend double",
    15: "double flight bend climb",
    16: "flight double climb bend flight",
    17: "climb flight double bend flight",
    18: "flight bend double climb flight",
    19: "double flight climb bend flight",
}


def tutorial():
    """Level 0: a straight, a kicker, a right and a left bend, the finish; the tutorial's pickups lie on the
    way in the order its steps reveal them (back, right, left, basic, booster): the first shows at the
    start, and each step reveals the next."""
    c = Course(0, width=13)
    c.straight(50, stars=2)
    c.jump(8, 1.2, 0, counted=False)
    c.straight(30, stars=1, pickup="nitro")
    # Just before the right bend: the brake step hides the pedals behind the blocker (all but the brake), so
    # the vehicle rolls on into the right pickup.
    c.tutorial_pickup("BackPickUp", c.spot(-5, c.y + RIDE_HEIGHT + 0.4))
    c.checkpoint()
    c.bend(30, 60, item="RightPickUp")
    c.straight(25, stars=1)
    c.bend(-30, 60, item="LeftPickUp")
    c.straight(40, stars=1)
    c.tutorial_pickup("BasicTutorialPickUp", c.spot(-8, c.y + RIDE_HEIGHT + 0.4))
    c.checkpoint()
    c.straight(60, stars=1)
    # Far enough from the finish for the boost step that it reveals.
    c.tutorial_pickup("BoosterToPick", c.spot(-42, c.y + RIDE_HEIGHT + 0.4))
    c.finish_line(50)
    return c


def plan(level):
    """The pieces of one level. Later levels are narrower, jump farther, climb higher, bend harder and fly
    farther, and let go of the vehicle later in a flight."""
    if level == 0:
        return tutorial()
    c = Course(level, width=round(13 - 4 * level / 19, 2))
    d = level / 19
    gap = 4 + 6 * d
    rise = 1.6 + 1.0 * d
    ramp = 8 + 2 * d
    angle = 30 + 45 * d
    radius = 45 - 13 * d
    height = 3 + 2 * d
    side = 1 if level % 2 else -1
    flights = 0
    # On the approaches of the sections, in turn: one boost a level, one nitro refill, a second from level 10.
    pickups = ["boost", "nitro"] + (["nitro"] if level >= 10 else [])
    c.straight(45, stars=2)
    for kind in PLANS[level].split():
        pickup = pickups.pop(0) if kind != "shoot" and pickups else None
        if kind == "jump":
            c.straight(40, stars=2, pickup=pickup)
            c.jump(ramp, rise, gap)
            c.straight(35, stars=1)
        elif kind == "double":
            c.straight(40, stars=1, pickup=pickup)
            c.jump(ramp, rise * 0.8, gap * 0.6)
            c.straight(30, stars=1)
            c.jump(ramp, rise, gap)
            c.straight(35)
        elif kind == "bend":
            c.straight(15, pickup=pickup)
            c.bend(side * angle, radius, item="star")
            side = -side
            c.straight(30, stars=1)
        elif kind == "climb":
            c.straight(25, stars=1, pickup=pickup)
            c.climb(20, height)
            c.straight(30, stars=2)
            if level >= 12:
                # Off the end of the plateau and down onto the road.
                c.drop_off(6 + 4 * d, height)
            else:
                c.descend(20, height)
            c.straight(40, stars=1)
        elif kind == "flight":
            c.straight(40, stars=1, pickup=pickup)
            # From level 12 on every other flight goes all the way to its point; the others straighten the
            # vehicle up on the way, as do the single flights of odd levels before.
            full = level >= 12 and flights % 2 == 0
            turn = not full and (flights % 2 == 1 or level % 2 == 1)
            c.flight(ramp + 1, rise + 0.4, 16 + 10 * d, full, turn)
            flights += 1
            c.straight(45, stars=1)
        elif kind == "shoot":
            assert level in SHOOTING_LEVELS, "the fire buttons show only on the shooting levels"
            c.shooting_area()
        else:
            raise ValueError("unknown section " + kind)
        c.checkpoint()
    # On the run-in to the finish: an oil drop on some levels, a nitro canister on others.
    c.straight(25, stars=1, pickup={1: "oil", 3: "canister"}.get(level % 4))
    c.finish_line(50)
    return c


def all_levels():
    return [plan(level) for level in range(LEVELS)]
