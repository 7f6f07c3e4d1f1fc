"""Small builders for the content files: objects, components, UI rectangles, and number rounding.

Everything here returns plain dicts and lists in the layout of docs/content.md, so the files come out the same
on every run.
"""

import math


def num(v, places=3):
    """A number rounded for the files; whole values print without a fraction, -0 prints as 0."""
    if isinstance(v, bool):
        return v
    if isinstance(v, int):
        return v
    r = round(float(v), places)
    if r == 0:
        return 0
    if r == int(r) and abs(r) < 1e9:
        return int(r)
    return r


def vec(*values):
    return [num(v) for v in values]


def obj(name, components=(), children=(), position=None, rotation=None, scale=None, tag=None, active=True):
    o = {"name": name}
    if tag:
        o["tag"] = tag
    if not active:
        o["active"] = False
    if position is not None:
        o["position"] = vec(*position)
    if rotation is not None:
        o["rotation"] = vec(*rotation)
    if scale is not None:
        o["scale"] = vec(*scale)
    if components:
        o["components"] = list(components)
    if children:
        o["children"] = list(children)
    return o


def comp(type_name, fields=None, enabled=True):
    c = {"type": type_name}
    if not enabled:
        c["enabled"] = False
    if fields:
        c["fields"] = fields
    return c


def call(target, operation, arg=None, component="GameObject"):
    """One bound operation of a button or event list."""
    c = {"target": target}
    if component != "GameObject":
        c["component"] = component
    c["operation"] = operation
    if arg is not None:
        c["arg"] = arg
    return c


def document(objects):
    """A scene or template document; "types" lists every component type used, in first-use order."""
    types = []

    def walk(o):
        for c in o.get("components", []):
            if c["type"] not in types:
                types.append(c["type"])
        for child in o.get("children", []):
            walk(child)

    for o in objects:
        walk(o)
    return {"types": types, "objects": list(objects)}


# ---- UI ---------------------------------------------------------------------------------------------

# Anchor points of the 1280 x 720 reference canvas.
ANCHORS = {
    "bottom-left": (0, 0), "bottom": (0.5, 0), "bottom-right": (1, 0),
    "left": (0, 0.5), "center": (0.5, 0.5), "right": (1, 0.5),
    "top-left": (0, 1), "top": (0.5, 1), "top-right": (1, 1),
}


def rect(anchor="center", at=(0, 0), size=(100, 100)):
    a = ANCHORS[anchor]
    return comp("RectTransform", {"anchorMin": vec(*a), "anchorMax": vec(*a), "anchoredPosition": vec(*at),
                                  "sizeDelta": vec(*size)})


def stretch(inset=0):
    """A rectangle that fills its parent, less `inset` on every side."""
    return comp("RectTransform", {"anchorMin": [0, 0], "anchorMax": [1, 1], "anchoredPosition": [0, 0],
                                  "sizeDelta": vec(-2 * inset, -2 * inset)})


def image(color, raycast=True, **extra):
    f = {"color": color}
    if not raycast:
        f["raycastTarget"] = False
    f.update(extra)
    return comp("Image", f)


MIDDLE_CENTER = 4
MIDDLE_LEFT = 3


def text(value, size=28, color="#ffffff", alignment=MIDDLE_CENTER):
    # Labels never take a touch: the control under them does.
    return comp("Text", {"text": value, "fontSize": size, "alignment": alignment, "color": color,
                         "raycastTarget": False})


def label(name, value, anchor="center", at=(0, 0), size=(300, 60), font=28, color="#ffffff", active=True,
          alignment=MIDDLE_CENTER):
    return obj(name, [rect(anchor, at, size), text(value, font, color, alignment)], active=active)


def button(name, caption, anchor, at, size, on_click=(), color="#2d6cdf", active=True, children=(), triggers=None,
           font=28):
    """An image with a Button (and an EventTrigger for press and release controls) and a caption."""
    comps = [rect(anchor, at, size), image(color), comp("Button", {"onClick": list(on_click)} if on_click else None)]
    if triggers:
        comps.append(comp("EventTrigger", {"triggers": [{"eventID": e, "callback": cb} for e, cb in triggers]}))
    kids = [label("Label", caption, size=size, font=font)] + list(children)
    return obj(name, comps, kids, active=active)


POINTER_DOWN = 2
POINTER_UP = 3
POINTER_CLICK = 4


def yaw_vectors(yaw_degrees):
    """Forward and right in the x-z plane for a heading (0 is +z, 90 is +x)."""
    a = math.radians(yaw_degrees)
    return (math.sin(a), 0.0, math.cos(a)), (math.cos(a), 0.0, -math.sin(a))
