"""The thirteen vehicle templates and the display models of the finish cut scene.

Each vehicle is a Rigidbody on four wheel colliders with the vehicle physics component, its own tuning (mass,
engine, top speed, grip, drive, suspension) and its own shape, plus the behaviours every player vehicle
carries: CarController, PlayerCar and the tag "Player".
"""

from docs import comp, document, num, obj, vec

DRIVE = {"rear": 0, "front": 1, "all": 2}

# name, mass kg, engine N, top speed m/s, tyre grip, drive, body (width, height, length), wheel radius,
# suspension travel, colour. Power to weight stays between 5.5 and 9 m/s^2 so every vehicle reaches the
# courses' jump speeds within the straights before the ramps.
TUNINGS = [
    ("Hatch", 1100, 6600, 32, 2.1, "front", (1.70, 0.70, 3.90), 0.33, 0.25, "#d83a34"),
    ("Rally", 1200, 8400, 36, 2.4, "all", (1.80, 0.70, 4.10), 0.35, 0.30, "#2f7de1"),
    ("Pickup", 1600, 9600, 34, 2.1, "rear", (1.90, 0.90, 4.60), 0.40, 0.32, "#3f8f3a"),
    ("Muscle", 1500, 10500, 42, 2.0, "rear", (1.90, 0.75, 4.50), 0.36, 0.26, "#f0a020"),
    ("Buggy", 900, 6300, 34, 2.3, "rear", (1.70, 0.65, 3.40), 0.38, 0.36, "#e8d04a"),
    ("Van", 1900, 11000, 30, 2.0, "rear", (1.95, 1.10, 4.70), 0.37, 0.28, "#f4f4f4"),
    ("Sport", 1300, 10400, 45, 2.5, "rear", (1.85, 0.65, 4.30), 0.35, 0.22, "#b0202a"),
    ("Suv", 2000, 13000, 36, 2.2, "all", (1.95, 1.00, 4.60), 0.42, 0.34, "#50585f"),
    ("Coupe", 1250, 9400, 40, 2.3, "rear", (1.80, 0.68, 4.20), 0.34, 0.24, "#7a3fc0"),
    ("Police", 1600, 12000, 42, 2.3, "rear", (1.90, 0.75, 4.70), 0.36, 0.26, "#1d2b57"),
    ("Truck", 2600, 16500, 30, 2.1, "all", (2.20, 1.20, 5.20), 0.50, 0.36, "#c0642a"),
    ("Racer", 1000, 9000, 46, 2.6, "rear", (1.80, 0.55, 4.10), 0.33, 0.20, "#19b3a6"),
    ("Monster", 2400, 17000, 36, 2.4, "all", (2.30, 1.10, 4.60), 0.60, 0.45, "#2a2a2a"),
]

COUNT = len(TUNINGS)
# The vehicle waits here, far from every course, until its level is ready and places it at the start.
PARKED = (0, 200, -3000)


def _wheel_sites(body, radius):
    w, _, l = body
    x = w / 2 - 0.12
    z = l / 2 - max(0.75, radius + 0.35)
    return [("WheelFL", -x, z), ("WheelFR", x, z), ("WheelRL", -x, -z), ("WheelRR", x, -z)]


def _wheel_model(radius, travel):
    # The cylinder stands on its y axis; a quarter turn about z lays it on the axle.
    return obj("Model", [comp("MeshRenderer", {"mesh": 2, "color": "#1b1b1b"})],
               position=(0, -travel * 0.6, 0), rotation=(0, 0, 90), scale=(radius * 2, 0.3, radius * 2))


def _body_parts(tuning, with_collider):
    _, _, _, _, _, _, body, _, _, colour = tuning
    w, h, l = body
    shell = obj("Shell", [comp("MeshRenderer", {"mesh": 0, "color": colour})], scale=(w, h, l))
    # The collider keeps its size in metres; the visual box is scaled on a child of its own.
    body_comps = [comp("BoxCollider", {"size": vec(w, h, l)})] if with_collider else []
    cabin = obj("Cabin", [comp("MeshRenderer", {"mesh": 0, "color": "#9fc6e8"})],
                position=(0, 0.15 + h * 0.5 + 0.22, -l * 0.08), scale=(w * 0.82, 0.44, l * 0.45))
    return [obj("Body", body_comps, [shell], position=(0, 0.15, 0)), cabin]


def vehicle_template(index):
    tuning = TUNINGS[index]
    name, mass, engine, top, grip, drive, body, radius, travel, _ = tuning
    wheels = []
    for wheel_name, x, z in _wheel_sites(body, radius):
        wheels.append(obj(wheel_name, [comp("WheelCollider", {"radius": num(radius),
                                                              "suspensionDistance": num(travel)})],
                          [_wheel_model(radius, travel)], position=(x, -0.1, z)))
    fx = obj("CheckPointFX", [comp("ParticleSystem", {
        "duration": 0.6, "loop": False, "playOnAwake": False, "startLifetime": 0.6, "startSpeed": 4,
        "startSize": 0.25, "startColor": "#5ee0ff", "rateOverTime": 0, "bursts": [{"time": 0, "count": 24}],
        "maxParticles": 48, "simulationSpace": 1})], position=(0, 1.2, 0))
    root = obj(
        "Vehicle%d" % index,
        [
            comp("Rigidbody", {"mass": mass, "angularDrag": 0.1, "centerOfMass": vec(0, -0.35, 0)}),
            comp("VehicleController", {
                "engineForce": engine, "maxSpeed": top, "maxReverseSpeed": 12,
                "maxSteerAngle": 34, "highSpeedSteerAngle": 9,
                "brakeForce": mass * 10, "handbrakeForce": mass * 7, "tyreGrip": grip, "drive": DRIVE[drive],
                "suspensionStiffness": 22 if travel < 0.3 else 18, "suspensionDamping": 4.4,
                "suspensionRelaxation": 2.3, "downforce": 50}),
            comp("CarController", {"checkPointPS": "Vehicle%d/CheckPointFX" % index}),
            comp("PlayerCar", {"isplayercar": True}),
        ],
        _body_parts(tuning, True) + wheels + [fx],
        position=PARKED, tag="Player")
    return document([root])


def display_model(index):
    """The vehicle as a model without physics: the finish cut scene shows it on the podium."""
    tuning = TUNINGS[index]
    _, _, _, _, _, _, body, radius, travel, _ = tuning
    wheels = [obj(n, children=[_wheel_model(radius, travel)], position=(x, -0.1, z))
              for n, x, z in _wheel_sites(body, radius)]
    return obj("Monster%d" % index, children=_body_parts(tuning, False) + wheels, active=False)
