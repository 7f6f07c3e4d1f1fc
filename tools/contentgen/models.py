"""How the vehicles look: bodies with a bonnet, a cabin, bumpers, wheel arches and lights, and wheels with tyres,
rims and spokes, all built from the engine's primitives from the vehicle's tuning (body size, wheel radius) and
a style of its own. The physics (collider sizes, wheel sites) is vehicles.py's; nothing here changes it.

A body is laid out in the Body object's frame (the collider's box, centred, +z forward): the lower body sits
inside the wheel track so the wheels stand out from behind, the arches flare over them, and the cabin stands on
the part of the length the style gives it.
"""

from docs import comp, obj

# Mesh numbers of engine::PrimitiveMesh.
BOX, WEDGE, CYLINDER = 0, 1, 2

GLASS = "#8fb8d8"
TRIM = "#26282b"
TYRE = "#131313"
RIM = "#c8ccd2"
HEADLIGHT = "#fff4c8"
TAILLIGHT = "#d0141c"

# By vehicle name: where the cabin stands (front and back of it, as shares of the length from the rear), its
# height (m), how far its glass leans in (share of the cabin's length given to each sloping window), whether
# it has an open bed behind it, the accent colour (stripes, roof) and extras.
STYLES = {
    "Hatch": dict(cabin=(0.12, 0.70), height=0.48, slope=0.25, accent="#f4f4f4", roof="#f4f4f4"),
    "Rally": dict(cabin=(0.20, 0.68), height=0.46, slope=0.25, accent="#f4d03f", stripe=True, wing=True),
    "Pickup": dict(cabin=(0.40, 0.68), height=0.55, slope=0.15, accent="#2b5e28", bed=True),
    "Muscle": dict(cabin=(0.22, 0.58), height=0.42, slope=0.30, accent="#1b1b1b", stripe=True, scoop=True),
    "Buggy": dict(cabin=(0.25, 0.62), height=0.55, slope=0.0, accent="#3a3a3a", cage=True),
    "Van": dict(cabin=(0.04, 0.86), height=0.62, slope=0.12, accent="#2f7de1", stripe=True),
    "Sport": dict(cabin=(0.25, 0.58), height=0.38, slope=0.35, accent="#f4f4f4", wing=True),
    "Suv": dict(cabin=(0.10, 0.72), height=0.58, slope=0.15, accent="#2a2e33", rack=True),
    "Coupe": dict(cabin=(0.22, 0.60), height=0.42, slope=0.35, accent="#e8e8e8", roof="#1b1b1b"),
    "Police": dict(cabin=(0.22, 0.66), height=0.46, slope=0.25, accent="#f4f4f4", stripe=True, siren=True, roof="#f4f4f4"),
    "Truck": dict(cabin=(0.62, 0.92), height=0.85, slope=0.05, accent="#4a4f55", bed=True),
    "Racer": dict(cabin=(0.30, 0.55), height=0.34, slope=0.40, accent="#f4f4f4", stripe=True, wing=True),
    "Monster": dict(cabin=(0.22, 0.70), height=0.55, slope=0.15, accent="#d83a34", cage=True),
}


def _box(name, colour, position, scale, mesh=BOX, rotation=None):
    return obj(name, [comp("MeshRenderer", {"mesh": mesh, "color": colour})], position=position,
               rotation=rotation, scale=scale)


def body_parts(name, body, colour, wheel_sites, radius):
    """The visual parts of a body of size (w, h, l) in the collider's frame. `wheel_sites` are the wheel
    positions (x, z) in the vehicle's frame and `radius` the wheel radius, for the arches."""
    style = STYLES[name]
    w, h, l = body
    # The lower body and bumpers stay inside the wheel track, so from behind the tyres stand out at the sides.
    inner = max(w * 0.7, 2 * abs(wheel_sites[0][1]) - 0.34)
    lower_h = h * 0.62
    lower_y = -h / 2 + lower_h / 2
    parts = [_box("Lower", colour, (0, lower_y, 0), (inner, lower_h, l * 0.98))]
    top = lower_y + lower_h / 2  # the belt line
    rear, front = style["cabin"]
    z0, z1 = -l / 2 + rear * l, -l / 2 + front * l  # the cabin's back and front
    deck_h = h - lower_h
    # Bonnet ahead of the cabin and the deck (or an open bed) behind it, at the belt line.
    bonnet_len = l / 2 - z1
    if bonnet_len > 0.05:
        parts.append(_box("Bonnet", colour, (0, top + deck_h * 0.35, z1 + bonnet_len / 2),
                          (w * 0.94, deck_h * 0.7, bonnet_len)))
        # The bonnet's nose slopes down toward the bumper.
        parts.append(_box("Nose", colour, (0, top + deck_h * 0.2, l / 2 - 0.12), (w * 0.94, deck_h * 0.4, 0.24),
                          mesh=WEDGE, rotation=(0, 180, 0)))
    deck_len = z0 + l / 2
    if deck_len > 0.05:
        if style.get("bed"):
            for side in (-1, 1):
                parts.append(_box("BedSide%s" % ("L" if side < 0 else "R"), colour,
                                  (side * (w * 0.47 - 0.05), top + deck_h * 0.5, -l / 2 + deck_len / 2),
                                  (0.1, deck_h, deck_len)))
            parts.append(_box("Tailgate", colour, (0, top + deck_h * 0.5, -l / 2 + 0.05), (w * 0.94, deck_h, 0.1)))
            parts.append(_box("BedFloor", TRIM, (0, top + 0.03, -l / 2 + deck_len / 2), (w * 0.84, 0.06, deck_len)))
        else:
            parts.append(_box("Deck", colour, (0, top + deck_h * 0.4, -l / 2 + deck_len / 2),
                              (w * 0.94, deck_h * 0.8, deck_len)))
    parts += _cabin(style, colour, w, top, z0, z1)
    parts += _bumpers_and_lights(style, inner, h, l, lower_y)
    parts += _arches(colour, wheel_sites, radius, lower_y, lower_h)
    parts += _extras(style, colour, w, h, l, top, z0, z1)
    return parts


def cabin_top(name, body):
    """Height of the top of the cabin (its roof or siren) above the centre of a body of size (w, h, l)."""
    style = STYLES[name]
    h = body[1]
    belt = -h / 2 + h * 0.62
    return belt + style["height"] + (0.14 if style.get("siren") else 0.06)


def _cabin(style, colour, w, top, z0, z1):
    height = style["height"]
    length = z1 - z0
    slope = style["slope"] * length
    cw = w * 0.84
    y = top + height / 2
    parts = []
    if style.get("cage"):
        # An open cabin: a roll cage of four posts and a roof frame over the seat.
        for sx in (-1, 1):
            for z in (z0 + 0.1, z1 - 0.1):
                parts.append(_box("Post", TRIM, (sx * cw * 0.45, y, z), (0.08, height, 0.08)))
        parts.append(_box("Roof", style["accent"], (0, top + height, (z0 + z1) / 2), (cw, 0.06, length)))
        parts.append(_box("Seat", TRIM, (0, top + 0.2, (z0 + z1) / 2), (cw * 0.5, 0.4, length * 0.4)))
        return parts
    glass_len = length - 2 * slope
    parts.append(_box("Cabin", GLASS, (0, y, (z0 + z1) / 2), (cw, height, max(glass_len, 0.2))))
    if slope > 0.02:
        # Windscreen and rear window lean in: wedges rising toward the cabin.
        parts.append(_box("Windscreen", GLASS, (0, y, z1 - slope / 2), (cw, height, slope), mesh=WEDGE,
                          rotation=(0, 180, 0)))
        parts.append(_box("RearWindow", GLASS, (0, y, z0 + slope / 2), (cw, height, slope), mesh=WEDGE))
    # Pillars between the windows and a roof in the body colour, so the cabin reads as part of the car.
    for sx in (-1, 1):
        parts.append(_box("Pillar", colour, (sx * (cw / 2 + 0.01), y, (z0 + z1) / 2),
                          (0.05, height * 0.4, max(glass_len, 0.2))))
    parts.append(_box("Roof", style.get("roof", colour), (0, top + height + 0.03, (z0 + z1) / 2),
                      (cw * 0.98, 0.06, max(glass_len, 0.2))))
    return parts


def _bumpers_and_lights(style, w, h, l, lower_y):
    """Bumpers and lights across the lower body's width `w`."""
    y = lower_y - h * 0.12
    parts = [_box("FrontBumper", TRIM, (0, y, l / 2 + 0.06), (w * 0.98, h * 0.24, 0.14)),
             _box("RearBumper", TRIM, (0, y, -l / 2 - 0.06), (w * 0.98, h * 0.24, 0.14))]
    light_y = lower_y + h * 0.18
    for sx, side in ((-1, "L"), (1, "R")):
        parts.append(_box("Headlight" + side, HEADLIGHT, (sx * w * 0.33, light_y, l / 2 - 0.005),
                          (w * 0.18, h * 0.12, 0.04)))
        parts.append(_box("Taillight" + side, TAILLIGHT, (sx * w * 0.36, light_y, -l / 2 + 0.005),
                          (w * 0.16, h * 0.12, 0.04)))
    return parts


def _arches(colour, wheel_sites, radius, lower_y, lower_h):
    """A flare over each wheel, reaching out to cover the tyre's top from the side."""
    parts = []
    for name, x, z in wheel_sites:
        side = -1 if x < 0 else 1
        parts.append(_box("Arch" + name[-2:], colour, (x - side * 0.02, lower_y + lower_h / 2 - 0.04, z),
                          (0.34, 0.1, radius * 2.4)))
    return parts


def _extras(style, colour, w, h, l, top, z0, z1):
    parts = []
    accent = style["accent"]
    if style.get("stripe"):
        parts.append(_box("Stripe", accent, (0, top + 0.005, 0), (w * 0.2, h * 0.02 + 0.02, l * 0.985)))
    if style.get("wing"):
        parts.append(_box("Wing", TRIM, (0, top + 0.32, -l / 2 + 0.18), (w * 0.9, 0.05, 0.3)))
        for sx in (-1, 1):
            parts.append(_box("WingPost", TRIM, (sx * w * 0.3, top + 0.17, -l / 2 + 0.2), (0.05, 0.28, 0.12)))
    if style.get("scoop"):
        parts.append(_box("Scoop", TRIM, (0, top + (h - h * 0.62) * 0.75, z1 + 0.45), (w * 0.3, 0.12, 0.6),
                          mesh=WEDGE, rotation=(0, 180, 0)))
    if style.get("siren"):
        roof = top + style["height"] + 0.09
        parts.append(_box("SirenL", "#1e5bff", (-w * 0.18, roof, (z0 + z1) / 2), (w * 0.3, 0.1, 0.2)))
        parts.append(_box("SirenR", "#ff2a2a", (w * 0.18, roof, (z0 + z1) / 2), (w * 0.3, 0.1, 0.2)))
    if style.get("rack"):
        roof = top + style["height"] + 0.1
        parts.append(_box("RoofRack", TRIM, (0, roof, (z0 + z1) / 2), (w * 0.7, 0.06, (z1 - z0) * 0.7)))
    return parts


def wheel_parts(radius, width=0.3):
    """A wheel standing on its axle (x): the tyre, a rim inset in each face, and spokes across it, so the spin
    and the steering show from the side and the tread from behind. Nothing reaches past the tyre's radius."""
    d = radius * 2
    parts = [
        obj("Tyre", [comp("MeshRenderer", {"mesh": CYLINDER, "color": TYRE})], rotation=(0, 0, 90),
            scale=(d, width, d)),
        # The rim stands a little proud of the tyre's faces, so its bright disc shows on both sides.
        obj("Rim", [comp("MeshRenderer", {"mesh": CYLINDER, "color": RIM})], rotation=(0, 0, 90),
            scale=(d * 0.62, width + 0.02, d * 0.62)),
        obj("Hub", [comp("MeshRenderer", {"mesh": CYLINDER, "color": TRIM})], rotation=(0, 0, 90),
            scale=(d * 0.2, width + 0.05, d * 0.2)),
    ]
    for k, angle in enumerate((0, 60, 120)):
        parts.append(obj("Spoke%d" % k, [comp("MeshRenderer", {"mesh": BOX, "color": "#8d939b"})],
                         rotation=(angle, 0, 0), scale=(width + 0.03, d * 0.58, d * 0.07)))
    return parts


def sky():
    """The sky over every course: the sun where the level's light comes from, fair-weather clouds and a hazy
    horizon that the distance fades into."""
    return comp("Sky", {"horizonColor": "#c9dcec", "sunColor": "#fff2d0", "sunSize": 3, "cloudCover": 0.45,
                        "cloudColor": "#ffffff", "cloudSpeed": 3, "fogDensity": 1.6})
