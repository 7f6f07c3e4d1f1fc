"""The thirteen vehicle templates, the display models of the finish cut scene, and the small effect templates
the vehicles spawn.

Each vehicle is a Rigidbody on four wheel colliders with the vehicle physics component, its own tuning (mass,
engine, top speed, grip, drive, suspension) and its own shape, plus the behaviours every player vehicle
carries: CarController, PlayerCar, the nitro, the balance in the air, forced placement, the wheel models,
the gun mount and launchers, the start and booster effects, and the listeners of the boost and gun channels.
"""

import math

from docs import call, comp, document, num, obj, vec
import models
import sounds

DRIVE = {"rear": 0, "front": 1, "all": 2}

# name, mass kg, engine N, top speed m/s, tyre grip, drive, body (width, height, length), wheel radius,
# suspension travel, colour. The engine force pulls away at 4.4 to 6.6 m/s^2 and falls off toward top speed
# (VehicleController's torque curve), so 0-100 km/h takes 4.5 to 8 s (docs/physics.md); the tyres hold about
# a tenth more than the vehicle's cornering budget below.
TUNINGS = [
    ("Hatch", 1100, 4900, 33, 1.4, "front", (1.70, 0.70, 3.90), 0.33, 0.27, "#d83a34"),
    ("Rally", 1200, 6700, 36, 1.55, "all", (1.80, 0.70, 4.10), 0.35, 0.30, "#2f7de1"),
    ("Pickup", 1600, 7500, 34, 1.35, "rear", (1.90, 0.90, 4.60), 0.40, 0.32, "#3f8f3a"),
    ("Muscle", 1500, 9900, 42, 1.45, "rear", (1.90, 0.75, 4.50), 0.36, 0.26, "#f0a020"),
    ("Buggy", 900, 4800, 34, 1.5, "rear", (1.70, 0.65, 3.40), 0.38, 0.36, "#e8d04a"),
    ("Van", 1900, 8500, 33, 1.35, "rear", (1.95, 1.10, 4.70), 0.37, 0.28, "#f4f4f4"),
    ("Sport", 1300, 8600, 45, 1.6, "rear", (1.85, 0.65, 4.30), 0.35, 0.26, "#b0202a"),
    ("Suv", 2000, 9600, 36, 1.4, "all", (1.95, 1.00, 4.60), 0.42, 0.34, "#50585f"),
    ("Coupe", 1250, 7100, 40, 1.5, "rear", (1.80, 0.68, 4.20), 0.34, 0.27, "#7a3fc0"),
    ("Police", 1600, 9900, 42, 1.5, "rear", (1.90, 0.75, 4.70), 0.36, 0.26, "#1d2b57"),
    ("Truck", 2600, 12100, 32, 1.35, "all", (2.20, 1.20, 5.20), 0.50, 0.36, "#c0642a"),
    ("Racer", 1000, 6600, 46, 1.6, "rear", (1.80, 0.55, 4.10), 0.33, 0.26, "#19b3a6"),
    ("Monster", 2400, 11800, 36, 1.45, "all", (2.30, 1.10, 4.60), 0.60, 0.45, "#2a2a2a"),
]

# By vehicle, in the order above: nitro meter (units; at 0.175 a second, 3 last 17 s of burning), nitro
# push (m/s^2 along the vehicle's forward axis), how fast the body swings to its landing attitude in the
# air, and the angular drag on the ground (whole numbers: the heavy ones settle after a bump, the light
# ones turn freely).
HANDLING = [
    (3, 6, 2.5, 0),  # Hatch
    (4, 7, 3.0, 0),  # Rally
    (4, 6, 2.0, 0),  # Pickup
    (5, 8, 2.0, 0),  # Muscle
    (3, 7, 3.0, 0),  # Buggy
    (3, 5, 1.5, 1),  # Van
    (4, 9, 2.5, 0),  # Sport
    (4, 6, 1.8, 1),  # Suv
    (4, 8, 2.5, 0),  # Coupe
    (5, 8, 2.2, 0),  # Police
    (3, 5, 1.2, 1),  # Truck
    (4, 9, 3.0, 0),  # Racer
    (5, 6, 1.5, 1),  # Monster
]

# By vehicle: the cornering budget (g sideways at full lock, which caps the steering lock at speed), the
# brakes (g from full brake, under what the tyres hold) and the share of the cornering force that rolls the
# body (the tall ones less, so that none tips on flat ground).
DRIVING = [
    (1.25, 0.95, 0.45),  # Hatch
    (1.38, 1.00, 0.40),  # Rally
    (1.20, 0.85, 0.40),  # Pickup
    (1.30, 1.00, 0.45),  # Muscle
    (1.35, 0.95, 0.35),  # Buggy
    (1.20, 0.85, 0.35),  # Van
    (1.38, 1.10, 0.35),  # Sport
    (1.25, 0.90, 0.30),  # Suv
    (1.35, 1.00, 0.40),  # Coupe
    (1.35, 1.05, 0.40),  # Police
    (1.20, 0.80, 0.30),  # Truck
    (1.40, 1.10, 0.30),  # Racer
    (1.30, 0.90, 0.25),  # Monster
]

COUNT = len(TUNINGS)
# The vehicle waits here, far from every course, until its level is ready and places it at the start.
PARKED = (0, 200, -3000)

# The gameplay camera rig's field of view: the nitro widens the lens from it and lets it come back to it.
CAMERA_FIELD_OF_VIEW = 60

# Channels the vehicle answers (the pickups on the courses raise them).
BOOST_CHANNEL = "BoostPicked"
GUN_CHANNEL = "GunPicked"
LANDING_CHANNEL = "VehicleLanded"

# Shooting targets carry this tag; the vehicle's gun and launcher rack turn toward the nearest one.
TARGET_TAG = "Enemy"

# The templates the vehicles spawn: sparks where the vehicle hits a "Pickup" object, a flash where a shot hits.
PLAYER_HEALTH = 200
PLAYER_DAMAGED_CHANNEL = "PlayerDamaged"
PLAYER_DEAD_CHANNEL = "PlayerDead"
HEALTH_CANVAS = "HealthCanvas"
COLLIDE_SPARKS = "CollideSparks"
SHOT_IMPACT = "ShotImpact"
SHOT_FLASH = "ShotFlash"
# The skid mark segments a vehicle lays behind its sliding wheels (spawned once, reused as a ring).
SKID_MARKS = "SkidMarks"
SKID_SEGMENTS = 160
# How long the booster flames burn after a boost pickup (the booster's own animation hides them).
BOOSTER_SECONDS = 3
# A nudge during a forced-placement flight moves this far per frame (about 3 m/s at 60 frames a second).
NUDGE_PER_FRAME = 0.05
NITRO_KICK = 1.5              # m/s, once per press of the nitro key
USED_CANISTER = "Pillar"      # the grey of a spent nitro canister

# Names the wheel tools look for (WheelAssignerEditor's prefixes), front left, front right, back left,
# back right, with the wheel collider each model follows.
WHEEL_MODELS = [("Wheel_L_Model", "WheelFL"), ("Wheel_R_Model", "WheelFR"),
                ("Wheel_Back_L_Model", "WheelRL"), ("Wheel_Back_R_Model", "WheelRR")]


def _wheel_sites(body, radius):
    w, _, l = body
    x = w / 2 - 0.12
    z = l / 2 - max(0.75, radius + 0.35)
    return [("WheelFL", -x, z), ("WheelFR", x, z), ("WheelRL", -x, -z), ("WheelRR", x, -z)]


# The wheels' suspension tops below the vehicle's origin, and the height of the body's centre as tuned.
WHEEL_Y = -0.1
BODY_Y = 0.15

# In the air the balance swings the body to 20 degrees nose up (CarBalance) and holds it there until it sees
# the ground, so a long jump comes down on the rear wheels alone, deep into their travel, with the nose still
# up. The body's floor is raised where its tail would meet the ground then: at that pitch, with the wheels
# this far into their travel, its lower edge at either end keeps this much clear (the ends are alike, so a
# nose-down landing clears as well).
LANDING_PITCH = 20
LANDING_TRAVEL = 0.95
LANDING_CLEARANCE = 0.05


def _body_box(body, radius, travel):
    """The body's collider as (centre height, size): the tuned body, its floor raised to clear a landing."""
    w, h, l = body
    overhang = l / 2 - _wheel_sites(body, radius)[0][2]
    pitch = math.radians(LANDING_PITCH)
    floor = (WHEEL_Y - (1 - LANDING_TRAVEL) * travel - radius
             + (LANDING_CLEARANCE + overhang * math.sin(pitch)) / math.cos(pitch))
    top = BODY_Y + h / 2
    bottom = max(BODY_Y - h / 2, floor)
    return round((top + bottom) / 2, 3), (w, round(top - bottom, 3), l)


def _wheel_model(radius, travel):
    return obj("Model", children=models.wheel_parts(radius), position=(0, -travel * 0.6, 0))


def _body_parts(tuning, with_collider):
    name, _, _, _, _, _, tuned, radius, travel, colour = tuning
    centre, body = _body_box(tuned, radius, travel)
    w, h, l = body
    # The collider keeps its size in metres; the visual parts are laid out in its frame by models.py.
    # Pickups and course triggers read the tag of the collider that enters, so the body carries the
    # vehicle's tag too.
    body_comps = [comp("BoxCollider", {"size": vec(w, h, l)})] if with_collider else []
    parts = models.body_parts(name, body, colour, _wheel_sites(tuned, radius), radius)
    return [obj("Body", body_comps, parts, position=(0, centre, 0), tag="Player" if with_collider else None)]


def _roof(name, centre, body):
    """Height of the cabin roof above the vehicle's origin (the gun mount stands on it), for the body box at
    height `centre`."""
    return max(BODY_Y + body[1] * 0.5 + 0.44, centre + models.cabin_top(name, body))


def _particles(**fields):
    base = {"loop": True, "playOnAwake": True, "simulationSpace": 1}
    base.update(fields)
    return comp("ParticleSystem", base)


def _effects(centre, body, push):
    """Nitro flames and speed lines, the pickup and start effects, the booster and the sparks' spawn point,
    about the body box at height `centre`."""
    w, h, l = body
    rear = -l / 2 - 0.1
    exhaust_y = centre - h * 0.3
    flames = dict(duration=1, startLifetime=0.25, startSpeed=4 + push * 0.5, startSize=0.35,
                  startColor="#ff8a1c", rateOverTime=60, maxParticles=40,
                  shape={"shape": 4, "radius": 0.08, "angle": 8})
    # The cone opens along +z; the flames point backward.
    burners = [obj("AfterBurner%d" % (k + 1), [_particles(**flames)],
                   position=(side * w * 0.25, exhaust_y, rear), rotation=(0, 180, 0), active=False)
               for k, side in enumerate((-1, 1))]
    # Streaks along their motion (velocityScale): lines rushing past while the nitro burns.
    speed_lines = obj("SpeedLines", [_particles(
        playOnAwake=False, duration=1, startLifetime=0.4, startSpeed=26, startSize=0.07, velocityScale=0.07,
        startColor="#ffffffb0", rateOverTime=110, maxParticles=64,
        shape={"shape": 4, "radius": max(w, h) * 1.1, "angle": 6})],
        position=(0, 0.5, l / 2 + 4), rotation=(0, 180, 0))
    # Kicked up by sliding wheels: WheelEffects moves the system to each contact and emits there.
    dust = obj("Dust", [_particles(
        duration=1, startLifetime=0.9, startSpeed=1.4, startSize=0.9, startColor="#c9b99a70", rateOverTime=0,
        maxParticles=90, gravityModifier=-0.04, shape={"shape": 0, "radius": 0.25})])
    nitro_pickup = obj("NitroPickup", [
        _particles(loop=False, playOnAwake=False, duration=0.6, startLifetime=0.6, startSpeed=5,
                   startSize=0.2, startColor="#36c5f0", rateOverTime=0, bursts=[{"time": 0, "count": 30}],
                   maxParticles=40, shape={"shape": 0, "radius": 1}, simulationSpace=0),
        comp("AudioSource", {"clip": "NitroPickup", "playOnAwake": False, "volume": 0.6})],
        position=(0, 0.6, 0), active=False)
    # Shown for the first seconds of the level: a ring of sparkles that rides with the vehicle.
    starter = obj("Starter", [_particles(
        duration=1, startLifetime=0.8, startSpeed=1.2, startSize=0.18, startColor="#ffd23f",
        rateOverTime=40, maxParticles=48, gravityModifier=-0.1, shape={"shape": 0, "radius": l * 0.6},
        simulationSpace=0)], position=(0, 0, 0), active=False)
    booster = obj("Booster", [
        _particles(duration=1, startLifetime=0.35, startSpeed=7, startSize=0.5, startColor="#7fdcff",
                   rateOverTime=80, maxParticles=48, shape={"shape": 4, "radius": w * 0.3, "angle": 12}),
        # Its own animation hides it again after the burn: a second boost starts the burn over.
        comp("Animator", {"controller": "BoosterBurst"})],
        position=(0, centre, rear), rotation=(0, 180, 0), active=False)
    bumper = obj("FrontBumper", position=(0, 0.2, l / 2 + 0.2))
    return obj("Effects", children=burners + [speed_lines, dust, nitro_pickup, starter, booster, bumper])


def _weapons(body, roof):
    """The gun mount (shown by a gun pickup; only gun 0 brings its bullet launcher) carrying the rocket and
    missile launchers too, all shooting along the mount's forward axis as it turns toward the nearest target.
    Hidden until a pickup, the mount's aim does not search the scene on levels without targets."""
    _, _, l = body
    aim = {"targetTag": TARGET_TAG, "range": 150, "turnSpeed": 120}
    barrel = obj("Barrel", [comp("WeaponLauncher", {"kind": 0, "damage": 10, "fireInterval": 0.1, "range": 150,
                                                     "spread": 1, "impactEffect": SHOT_IMPACT,
                                                     "muzzleFlash": SHOT_FLASH})],
                 [obj("Tube", [comp("MeshRenderer", {"mesh": 2, "color": "#2b2f33"})],
                      position=(0, 0, 0.45), rotation=(90, 0, 0), scale=(0.12, 0.9, 0.12))],
                 position=(0, 0.18, 0.1), active=False)
    rack = obj("Launchers", children=[
        obj("RocketPod", [comp("WeaponLauncher", {"kind": 1, "damage": 40, "fireInterval": 0.5, "range": 150,
                                                   "projectileSpeed": 60, "impactEffect": SHOT_IMPACT,
                                                   "muzzleFlash": SHOT_FLASH})],
            position=(-0.5, 0, 0)),
        obj("MissilePod", [comp("WeaponLauncher", {"kind": 2, "damage": 100, "fireInterval": 1.5, "range": 200,
                                                    "projectileSpeed": 45, "missileTurnRate": 120,
                                                    "impactEffect": SHOT_IMPACT, "muzzleFlash": SHOT_FLASH})],
            position=(0.5, 0, 0))], position=(0, -0.03, -l * 0.25))
    gun = obj("Gun", [comp("WeaponAim", aim)], [
        obj("Mount", [comp("MeshRenderer", {"mesh": 0, "color": "#3c4248"})], scale=(0.45, 0.25, 0.6)),
        barrel, rack], position=(0, roof + 0.13, l * 0.05), active=False)
    return [gun]


def _listener(name, channel, response):
    return obj(name, [comp("GameEventListener", {"gameEvent": channel, "response": response})])


def vehicle_template(index):
    tuning = TUNINGS[index]
    name, mass, engine, top, grip, drive, body, radius, travel, _ = tuning
    meter, push, balance, ground_drag = HANDLING[index]
    corner, braking, roll = DRIVING[index]
    root_name = "Vehicle%d" % index

    def path(*parts):
        return "/".join((root_name,) + parts)

    centre, box = _body_box(body, radius, travel)
    roof = _roof(name, centre, box)

    wheels = []
    for wheel_name, x, z in _wheel_sites(body, radius):
        wheels.append(obj(wheel_name, [comp("WheelCollider", {"radius": num(radius),
                                                              "suspensionDistance": num(travel)})],
                          position=(x, WHEEL_Y, z)))
    # The models are not children of the colliders: they take the colliders' world poses every frame,
    # spin and steer included. They start where the wheels hang, so the first frame looks right.
    sites = {n: (x, z) for n, x, z in _wheel_sites(body, radius)}
    wheel_objects = [obj(model, children=models.wheel_parts(radius),
                         position=(sites[collider][0], WHEEL_Y - travel * 0.6, sites[collider][1]))
                     for model, collider in WHEEL_MODELS]
    # WheelRotate puts its own object back where it was created whenever it is enabled again, so it sits
    # on this still holder, not on the vehicle (which a pause hides and shows again).
    rotate = {"wheelFL": path("WheelFL"), "wheelFR": path("WheelFR"),
              "wheelBL": path("WheelRL"), "wheelBR": path("WheelRR")}
    for (model, _), key in zip(WHEEL_MODELS, ("wheelFLTrans", "wheelFRTrans", "wheelBLTrans", "wheelBRTrans")):
        rotate[key] = path("Wheels", model)
    wheel_models = obj("Wheels", [comp("WheelRotate", rotate), comp("WheelAssignerEditor")], wheel_objects)

    fx = obj("CheckPointFX", [comp("ParticleSystem", {
        "duration": 0.6, "loop": False, "playOnAwake": False, "startLifetime": 0.6, "startSpeed": 4,
        "startSize": 0.25, "startColor": "#5ee0ff", "rateOverTime": 0, "bursts": [{"time": 0, "count": 24}],
        "maxParticles": 48, "simulationSpace": 1})], position=(0, 1.2, 0))
    listeners = obj("Listeners", children=[
        _listener("BoostPicked", BOOST_CHANNEL, [
            call(root_name, "EnableBooster", component="PlayerCarAdvanceFeatures"),
            call(path("Effects", "Booster"), "Play", "Burn", "Animator")]),
        _listener("GunPicked", GUN_CHANNEL, [call(root_name, "GunPickedUp", component="GunPickUpController")]),
        # A dead vehicle's booster goes out with it.
        _listener("PlayerDead", PLAYER_DEAD_CHANNEL, [
            call(root_name, "DisableBooster", component="PlayerCarAdvanceFeatures")]),
    ])
    root = obj(
        root_name,
        [
            comp("Rigidbody", {"mass": mass, "angularDrag": ground_drag, "centerOfMass": vec(0, -0.35, 0)}),
            comp("VehicleController", {
                "engineForce": engine, "maxSpeed": top, "maxReverseSpeed": 12,
                "maxSteerAngle": 34, "highSpeedSteerAngle": 9, "cornerGrip": corner,
                "brakeForce": round(mass * 9.81 * braking), "handbrakeForce": mass * 7, "tyreGrip": grip,
                "drive": DRIVE[drive], "suspensionStiffness": 22 if travel < 0.3 else 18, "suspensionDamping": 4.4,
                "suspensionRelaxation": 2.3, "bodyRoll": roll, "downforce": 50}),
            comp("CarController", {"checkPointPS": path("CheckPointFX")}),
            comp("PlayerCar", {"isplayercar": True}),
            comp("VehicleNitro1", {
                "mode": 0, "value": push, "currentNitroValue": meter,
                "startLook": CAMERA_FIELD_OF_VIEW, "EndLook": CAMERA_FIELD_OF_VIEW + 10 + push,
                "SpeedyEffect": path("Effects", "SpeedLines"),
                "Car1AfterBurner1": path("Effects", "AfterBurner1"),
                "Car1AfterBurner2": path("Effects", "AfterBurner2"),
                "nitroparticles": path("Effects", "NitroPickup"),
                "Collide_Particle": COLLIDE_SPARKS, "pos": path("Effects", "FrontBumper"),
                "nvm": root_name}),
            # The nitro key's first press also kicks the vehicle on by a little, below 50 m/s.
            comp("VehicleNitro", {"mode": 1, "value": NITRO_KICK, "maxVelocity": 50, "key": 110}),
            # A nitro canister on the course (tagged "Nos") greys out when driven through and tops up the
            # meter's picture 5 s later.
            comp("Nos", {"activmat": USED_CANISTER}),
            comp("Haptics"),
            comp("CarBalance", {"doNormilization": True, "speed": balance, "defaultAngularDrag": ground_drag,
                                "groundedEvent": LANDING_CHANNEL}),
            comp("RigidbodyPause"),
            comp("CarForceFullPositionAssigner", {"rbPause": root_name, "doDisableAuto": True,
                                                  "inAirMovementSpeed": NUDGE_PER_FRAME}),
            comp("GunPickUpController", {"mainGunParent": path("Gun"),
                                         "weaponControllerBullets": path("Gun", "Barrel"), "doPickUP": True}),
            comp("PlayerCarAdvanceFeatures", {"starterEffectsToEnable": path("Effects", "Starter"),
                                              "boosterEffectToEnable": path("Effects", "Booster")}),
            sounds.vehicle_sounds(name, path("Sounds")),
            comp("WheelEffects", {"dust": path("Effects", "Dust"), "skidMarks": SKID_MARKS,
                                  "markWidth": 0.3 if radius < 0.5 else 0.45}),
            # Obstacles hurt it; at 0 the screen turns gray and the level fails.
            comp("PlayerHealthManager", {"health": PLAYER_HEALTH, "damageEvent": PLAYER_DEAD_CHANNEL,
                                         "playerDamageEvent": PLAYER_DAMAGED_CHANNEL,
                                         "healthCanvas": HEALTH_CANVAS}),
            comp("PlayerDead"),
        ],
        _body_parts(tuning, True) + wheels + [wheel_models, fx, _effects(centre, box, push)]
        + _weapons(body, roof) + [listeners, sounds.sound_sources(name)],
        position=PARKED, tag="Player")
    return document([root])


def display_model(index):
    """The vehicle as a model without physics: the finish cut scene shows it on the podium."""
    tuning = TUNINGS[index]
    _, _, _, _, _, _, body, radius, travel, _ = tuning
    wheels = [obj(n, children=[_wheel_model(radius, travel)], position=(x, WHEEL_Y, z))
              for n, x, z in _wheel_sites(body, radius)]
    return obj("Monster%d" % index, children=_body_parts(tuning, False) + wheels, active=False)


# ---- what the vehicles spawn and play ---------------------------------------------------------------

def _burst_template(name, colour, count, speed, size, lifetime, destroy_when_done=False):
    fields = {
        "duration": lifetime, "loop": False, "playOnAwake": True, "startLifetime": lifetime,
        "startSpeed": speed, "startSize": size, "startColor": colour, "rateOverTime": 0,
        "bursts": [{"time": 0, "count": count}], "maxParticles": count, "gravityModifier": 0.5,
        "shape": {"shape": 0, "radius": 0.3}, "simulationSpace": 1}
    if destroy_when_done:
        fields["stopAction"] = 1  # nothing else removes a copy the vehicle spawns
    # "PEDestoryTimed" marks an effect that removes itself.
    return document([obj(name, [comp("ParticleSystem", fields)] + ([comp("PEDestoryTimed")] if destroy_when_done
                                                                    else []))])


def shot_flash():
    """A shot seen leaving the muzzle: a bright puff and tracers streaking out along the barrel."""
    flash = {"duration": 0.1, "loop": False, "playOnAwake": True, "startLifetime": 0.12, "startSpeed": 1,
             "startSize": 0.7, "startColor": "#ffe08a", "rateOverTime": 0, "bursts": [{"time": 0, "count": 3}],
             "maxParticles": 3, "shape": {"shape": 0, "radius": 0.1}, "simulationSpace": 1}
    tracers = {"duration": 0.1, "loop": False, "playOnAwake": True, "startLifetime": 0.3, "startSpeed": 90,
               "startSize": 0.18, "startColor": "#ffd23f", "rateOverTime": 0, "bursts": [{"time": 0, "count": 2}],
               "maxParticles": 2, "shape": {"shape": 4, "radius": 0.05, "angle": 2}, "simulationSpace": 1,
               "velocityScale": 0.05}
    return document([obj(SHOT_FLASH, [comp("ParticleSystem", flash)],
                         [obj("Tracers", [comp("ParticleSystem", tracers)])])])


def health_canvas():
    """The bar over the vehicle: a world-space canvas 2.6 m up, turned to the gameplay camera, shown for a
    second after each hit (the vehicle's damage channel), with a number that rises from the hit."""
    root = HEALTH_CANVAS
    bar = obj("Canvas", [comp("Canvas", {"renderMode": 2}), comp("RectTransform", {"sizeDelta": [160, 22]}),
                         comp("LookAtCamera_Canvas")], [
        obj("Back", [comp("RectTransform", {"anchorMin": [0, 0], "anchorMax": [1, 1], "sizeDelta": [0, 0]}),
                     comp("Image", {"color": "#101820cc", "raycastTarget": False})]),
        obj("Fill", [comp("RectTransform", {"anchorMin": [0, 0], "anchorMax": [1, 1], "sizeDelta": [-6, -6]}),
                     comp("Image", {"color": "#43d35a", "raycastTarget": False, "type": 3, "fillMethod": 0,
                                    "fillAmount": 1})])],
        position=(0, 2.6, 0), scale=(0.01, 0.01, 0.01), active=False)
    hit = obj("HitSpark", [comp("ParticleSystem", {
        "duration": 0.3, "loop": False, "playOnAwake": False, "startLifetime": 0.5, "startSpeed": 3,
        "startSize": 0.2, "startColor": "#ff5a36", "rateOverTime": 0, "bursts": [{"time": 0, "count": 12}],
        "maxParticles": 24, "simulationSpace": 1})], position=(0, 1.4, 0))
    doc = document([obj(root, [
        comp("HealthCanvasHandler", {"healthBar": root + "/Canvas/Fill"}),
        comp("HealthDamageParticleEffectHandler_Class", {"damageValueParticles": [root + "/HitSpark"]}),
        comp("GameEventListener", {"gameEvent": PLAYER_DAMAGED_CHANNEL, "response": [
            call(root, "Damage", component="HealthCanvasHandler"),
            call(root, "PlayDamageValueParticles", component="HealthDamageParticleEffectHandler_Class")]})],
        [bar, hit])])
    return doc


def templates():
    """The templates the vehicles spawn, by name (written as content/templates/NAME.json)."""
    return {COLLIDE_SPARKS: _burst_template(COLLIDE_SPARKS, "#ffe08a", 20, 5, 0.15, 0.5, destroy_when_done=True),
            SHOT_IMPACT: _burst_template(SHOT_IMPACT, "#ff6a2a", 14, 3, 0.3, 0.4),
            SHOT_FLASH: shot_flash(),
            SKID_MARKS: skid_marks(),
            HEALTH_CANVAS: health_canvas()}


def skid_marks():
    """The ring of skid mark segments: flat strips of the "SkidMark" material, hidden until laid."""
    segments = [obj("Mark%d" % k, [comp("MeshRenderer", {"mesh": 4, "material": "SkidMark", "castShadows": False})],
                    active=False) for k in range(SKID_SEGMENTS)]
    return document([obj(SKID_MARKS, children=segments)])


def assets():
    """The clips, controllers and sounds the vehicles name (written under content/assets/)."""
    return {
        # The booster burns from its first frame and hides itself when the burn is over.
        "animations/BoosterBurst.json": {
            "length": BOOSTER_SECONDS, "loop": False,
            "curves": [{"path": "", "property": "active", "keys": [[0, 1], [BOOSTER_SECONDS, 0]]}]},
        "animators/BoosterBurst.json": {"states": [{"name": "Burn", "clip": "BoosterBurst"}]},
        "materials/SkidMark.json": {"color": "#202023"},
        "audio/NitroPickup.json": {"generator": "sweep", "length": 0.4, "frequency": 500, "to": 1400,
                                   "volume": 0.4},
    }
