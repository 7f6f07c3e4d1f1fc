"""The launch scene and the "GamePlay" scene: the run controller with every panel, text and button it names,
the four registries, slow motion, input, the camera rig with its screen filters, the finish cut scene, the
on-screen driving controls, and the answers to the course's channels (stars, air score, shooting).
"""

import ads
import online
import promo
from courses import LEVELS
from docs import MIDDLE_CENTER, MIDDLE_LEFT, POINTER_DOWN, POINTER_UP, button, call, comp, document, image, label, obj, rect, \
    stretch, text
from vehicles import COUNT as VEHICLES, display_model
import services

GM = "GameManager"  # the run controller's object, which carries the run's other roles beside it
PANELS = "RunPanels"
LIVES = "RunLives"
REWARDS = "RunRewards"
SHOOTING = "ShootingMode"
DOWNFORCE = "RunDownforce"
RATE_PROMPT = "RateUsPrompt"
INPUT = "Registries"  # the object that carries the InputManager
HUD = "Canvas/Gameplay"
CONTROLS = HUD + "/Controls"
WEAPONS = HUD + "/Weapons"
PAUSE = "Canvas/Pause"
COMPLETE = "Canvas/Complete"
FAIL = "Canvas/Fail"
RATE = "Canvas/RateUs"
STAR = "\u2605"
PANEL_COLOUR = "#101820e6"
EVENTS = "RunEvents"  # the always-active object that answers the course's channels
STAR_ICONS = 5        # icons in flight to the coin counter at once; a sixth star meanwhile reuses the last


def sound_manager(name):
    return obj(name, [comp("DontDestroyOnLoadInstance"), comp("SoundManager", {
        "bgAudioSource": name + "/Music", "soundsAudioSource": name + "/Effects",
        "buttonClickClip": "ButtonClick", "levelCompleteClip": "LevelComplete",
        "coinsCounting": "CoinsCounting", "FinishEntrance": "FinishEntrance"})],
        [obj("Music", [comp("AudioSource", {"playOnAwake": False, "loop": True, "volume": 0.5})]),
         obj("Effects", [comp("AudioSource", {"playOnAwake": False})])])


LOADING_SECONDS = 3  # the loading screen's bar fills in this time; then the menu takes over


def launch_scene():
    # The process-wide behaviours stand here and survive every later load; the loading screen's bar fills
    # while the menu loads behind it.
    return document([
        obj("DatabaseManager", [comp("DatabaseManager")]),
        sound_manager("SoundManager"),
        *services.launch_objects(),
        *ads.process_wide(),
        promo.config_download(),
        # Records every level run; keeps the best of each level and vehicle with its replay.
        obj("RunRecorder", [comp("RunRecorder", {"poseInterval": 0.05})]),
        online.client(),
        obj("Main Camera", [comp("Camera", {"backgroundColor": "#000000"})], tag="MainCamera",
            position=(0, 1, -10)),
        obj("Canvas", [comp("Canvas"), comp("ChangeAnimatorSettingsInSplash"), comp("SceneLoader", {
            "sceneName_s": "menu", "loadingBar_I": "Canvas/Bar/Fill", "loadingValue_T": "Canvas/Value",
            "executeInStart": True, "autoLoadNextSceneOnComplete": True, "waitTimeToLoad": LOADING_SECONDS})], [
            obj("Background", [stretch(), image("#101820", raycast=False)]),
            label("Title", "STUNTS", at=(0, 120), size=(900, 140), font=96, color="#ffd23f"),
            obj("Bar", [rect("center", (0, -60), (700, 30)), image("#202830", raycast=False)],
                [obj("Fill", [stretch(3), image("#36c5f0", raycast=False, type=3, fillMethod=0, fillAmount=0)])]),
            label("Value", "LOADING...     0%", at=(0, -120), size=(600, 60), font=30)]),
    ])


# ---- the gameplay canvas ----------------------------------------------------------------------------

def glow():
    """A button's highlight, which the tutorial switches on (as the first child of that name) and off (by
    its tag)."""
    return obj("GlowImage", [stretch(-10), image("#ffd23f70", raycast=False)], tag="GlowImage", active=False)


def hold(name, caption, anchor, at, size, operation, down, up, colour, font=28):
    """A control held down: press and release run the same input operation with two values."""
    return button(name, caption, anchor, at, size, color=colour, font=font, children=[glow()], triggers=[
        (POINTER_DOWN, [call(INPUT, operation, down, "InputManager")]),
        (POINTER_UP, [call(INPUT, operation, up, "InputManager")])])


# The fire buttons' keys and pad buttons (KeyShortcut: the key presses the button while it can be clicked).
FIRE_KEYS = {"BulletShoot": ("F", 102, 332), "MiniRocketShoot": ("R", 114, 335), "MissileShoot": ("M", 109, 334)}
FIRE_PAD = {"BulletShoot": "X", "MiniRocketShoot": "RB", "MissileShoot": "LB"}


def fire(name, caption, anchor, at, size, kind, extra_children=()):
    """A fire button: held, its launchers fire. Its key and pad button press it too; their names show on
    the desktop (PlatformHud), and "NO GUN YET" until the gun is picked up (nothing is mounted to fire)."""
    letter, key, pad = FIRE_KEYS[kind]
    keys = label("Keys", "", "top", (0, -14), (size, 22), 14, "#ffd23f")
    no_gun = label("NoGun", "NO GUN YET", "bottom", (0, 14), (size, 20), 12, "#ffffffc0")
    b = button(name, caption, anchor, at, (size, size), color="#b3261e", font=20,
               children=[keys, no_gun] + list(extra_children), triggers=[
                   (POINTER_DOWN, [call(INPUT, "ButtonPointerDown", kind, "InputManager")]),
                   (POINTER_UP, [call(INPUT, "ButtonPointerUp", kind, "InputManager")])])
    b["components"].append(comp("KeyShortcut", {"key": key, "padKey": pad}))
    return b


def fire_key_hints():
    """The fire buttons' key captions and what the desktop shows in them."""
    paths = [WEAPONS + "/Shoot/Keys", WEAPONS + "/Missile/Rockets/Keys", WEAPONS + "/Missile/Keys"]
    kinds = ["BulletShoot", "MiniRocketShoot", "MissileShoot"]
    return paths, ["%s / %s" % (FIRE_KEYS[k][0], FIRE_PAD[k]) for k in kinds]


def nitro_button():
    """The nitro button. A nitro pickup lights its first child and starts its animation; pressing it stops
    the animation and releasing it hides that child again, so the glow comes before the caption."""
    b = button("Nitro", "NOS", "bottom-right", (-100, 300), (120, 120), color="#1e88e5", font=26,
               triggers=[(POINTER_DOWN, [call(INPUT, "IsNitrodown", None, "InputManager")]),
                         (POINTER_UP, [call(INPUT, "IsNitroup", None, "InputManager")])])
    b["children"].insert(0, obj("Glow", [stretch(-8), image("#36c5f080", raycast=False)], active=False))
    b["components"].append(comp("Animator", {"controller": "NosPulse"}, enabled=False))
    b["children"].append(glow())
    return b


def air_score_panel():
    """The air score: "AIR <n>m" and three stars while a counted jump lasts; its trigger "Play" shrinks and
    hides it."""
    stars = [obj("Star%d" % k, [rect("center", (-50 + 50 * k, -28), (36, 36)), image("#ffd23f", raycast=False)],
                 active=False) for k in range(3)]
    return obj("AirScore", [rect("top", (0, -226), (360, 110)), image("#10182099", raycast=False),
                            comp("Animator", {"controller": "AirScorePanel"})], [
        obj("Text", [rect("center", (0, 18), (360, 56)), text("AIR 0m", 40, "#ffffff", MIDDLE_CENTER)]),
        obj("Stars", [stretch()], stars)], active=False)


def kill_popup():
    """Shown when a target goes down, with the kill it counts; its clip switches it off again."""
    return obj("KillPopup", [rect("center", (0, 150), (380, 110)), image("#b3261ecc", raycast=False),
                             comp("EnemyKilledCounter", {"killedText": HUD + "/KillPopup/Count"}),
                             comp("AnimationActionTrigger", {"objectToDisable": HUD + "/KillPopup",
                                                             "eventToTrigger": "KillPopupLanded"}),
                             comp("Animator", {"controller": "KillPopup"})], [
        label("Caption", "TARGET DOWN", at=(0, 22), size=(380, 50), font=30),
        label("Count", "1", at=(0, -26), size=(380, 50), font=34, color="#ffd23f")], active=False)


def star_icons():
    """The pool of star icons: each flies from where the star was collected to the coin counter."""
    icons = [obj("Star%d" % k, [rect("center", (0, 0), (52, 52)), image("#ffd23f", raycast=False),
                                comp("StarMover", {"startPosition": HUD + "/StarIcons/Start",
                                                   "endPosition": HUD + "/Coins", "speed": 6})],
                 [label("Label", "+100", size=(52, 52), font=16, color="#101820")], active=False)
             for k in range(STAR_ICONS)]
    # "Start" is moved to the collected star's place on the screen; an icon sets off from there.
    return obj("StarIcons", [stretch()], [obj("Start", [rect("center", (0, 0), (10, 10))])] + icons)


def pickup_effects():
    effects = [("Health", "+ HEALTH", "#43a047"), ("Oil", "OIL!", "#8d6e63"), ("Companion", "ROCKETS!", "#f0a020")]
    return obj("PickupEffects", [stretch()], [
        obj(n, [rect("left", (220, 90), (360, 70)), image(colour + "cc", raycast=False)],
            [label("Label", caption, size=(360, 70), font=36)], active=False) for n, caption, colour in effects])


DAMAGE_NUMBERS = "DamageNumbers"
HEALTH_BACK = 100.0  # a health pickup's worth: half the vehicle's health


def run_events():
    """The answers to the course's channels, on an object that is never hidden (the gameplay panel is, while
    paused), so no star or landing goes unheard."""
    def listener(channel, response):
        return obj(channel, [comp("GameEventListener", {"gameEvent": channel, "response": response})])

    def air(operation):
        return [call(EVENTS, operation, component="AirScoreCounter")]

    shooting_cues = [HUD + "/Targets", HUD + "/Weapons/Shoot/BulletGlow"]
    return obj(EVENTS, [
        comp("PickedUpStarsUiHandler", {
            "startPosition": HUD + "/StarIcons/Start", "endPosition": HUD + "/Coins",
            "stars": [HUD + "/StarIcons/Star%d" % k for k in range(STAR_ICONS)],
            "coinPickUpSound": "StarPickup", "coinPickUpAudioSource": EVENTS, "mainCamera": "CameraRig"}),
        comp("AudioSource", {"playOnAwake": False, "volume": 0.6}),
        comp("AirScoreCounter", {
            "airScoreCounterText": HUD + "/AirScore/Text", "airScoreCounterPannel": HUD + "/AirScore",
            "stars": [HUD + "/AirScore/Stars/Star%d" % k for k in range(3)], "animator": HUD + "/AirScore"}),
        comp("PickUpsHandler", {
            "healthPickUpEffect": HUD + "/PickupEffects/Health", "oilPickUpEffect": HUD + "/PickupEffects/Oil",
            "companionPickUpEffect": HUD + "/PickupEffects/Companion", "OnRocketPickUp": "RocketPickedUp"}),
    ], [
        listener("StarPicked", [call(EVENTS, "StarPickedUp", component="PickedUpStarsUiHandler")]),
        listener("AirScoreStart", air("StartAirScoreCounter")),
        listener("AirScoreStop", air("DisableCounter") + [call(GM, "ResetDownForce", component=DOWNFORCE)]),
        listener("VehicleLanded", air("DisableCounter") + [call(GM, "ResetDownForce", component=DOWNFORCE)]),
        # A flight carries the vehicle with little downforce, so that it sails on to the far side.
        listener("DownforceOff", [call(GM, "DecreaseDownForce", component=DOWNFORCE)]),
        # While the vehicle is held to shoot, the targets counter and the fire button's glow show.
        listener("ShootingStart", [call(p, "SetActive", True) for p in shooting_cues]),
        listener("ShootingEnd", [call(GM, "EnableObjectsAfterShooting", component=SHOOTING)]
                 + [call(p, "SetActive", False) for p in shooting_cues]),
        # Off the course: the gray fade, then the vehicle is put back on its last checkpoint for a life.
        listener("GroundCrash", [call(GM, "GroundCrash", component=LIVES)]),
        # A target down: the popup (shown afresh, so that it counts again) announces it, then it counts.
        listener("EnemyKilled", [call(HUD + "/KillPopup", "SetActive", False),
                                 call(HUD + "/KillPopup", "SetActive", True),
                                 call(GM, "EnemyKilled", component=SHOOTING)]),
        # The kill popup's clip, as it lands: the damage numbers burst.
        listener("KillPopupLanded", [call(DAMAGE_NUMBERS, "PlayDamageValueParticles",
                                          component="DamageValueParticleHandler_Class")]),
        # The course's effect pickups: their effect for 2 s; health comes back, and rockets bring the fire
        # buttons.
        listener("HealthPicked", [call(EVENTS, "HealthPickedUpEffectTrigger", component="PickUpsHandler"),
                                  call("@PlayerHealthManager", "RestoreHealth", HEALTH_BACK, "PlayerHealthManager")]),
        listener("OilPicked", [call(EVENTS, "OilPickUpEffectTrigger", component="PickUpsHandler")]),
        listener("RocketPicked", [call(EVENTS, "RocketPickUpEffectTrigger", component="PickUpsHandler")]),
        listener("RocketPickedUp", [call(GM, "GunPickedUp", component=SHOOTING)]),
        # The gun mounted: the fire buttons have something to fire.
        listener("GunPicked", [call(p, "SetActive", False) for p in
                               [WEAPONS + "/Shoot/NoGun", WEAPONS + "/Missile/NoGun",
                                WEAPONS + "/Missile/Rockets/NoGun"]]),
    ])


def damage_numbers():
    """Numbers that burst over the course's first targets when a kill is announced."""
    numbers = [obj("Number%d" % k, [comp("ParticleSystem", {
        "duration": 0.6, "loop": False, "playOnAwake": False, "startLifetime": 0.7, "startSpeed": 3,
        "startSize": 0.5, "startColor": colour, "rateOverTime": 0, "bursts": [{"time": 0, "count": 12}],
        "maxParticles": 12, "shape": {"shape": 0, "radius": 0.4}, "simulationSpace": 1})])
        for k, colour in enumerate(["#ffd23f", "#ff8a65", "#f4f4f4"])]
    return obj(DAMAGE_NUMBERS, [comp("DamageValueParticleHandler_Class", {
        "damageValueParticles": [DAMAGE_NUMBERS + "/Number%d" % k for k in range(3)], "camera": "CameraRig",
        "particlePositionTransform": [0, 8, 60]})], numbers)


DESKTOP_KEYS = ("W / S or arrows: drive    A / D: steer    SPACE: handbrake    N: nitro    C: camera    "
                "RETURN: reset    ESC: pause")
PAD_KEYS = ("LEFT STICK: steer    RT / LT: drive    A: handbrake    B: nitro    Y: camera    "
            "BACK: reset    START: pause")
DESKTOP_TUTORIAL = "Hold W or Up to drive, steer with A and D or the arrows; Esc goes back to the course"


def hud_badge(name, at, colour):
    """The coloured tab a HUD value's caption sits on."""
    return obj(name, [rect("top-left", (at[0] - 50, at[1]), (100, 40)), image(colour + "e0", raycast=False)])


def gameplay_panel():
    return obj("Gameplay", [stretch()], [
        hud_badge("CoinsBadge", (120, -45), "#ffd23f"),
        label("CoinsCaption", "COINS", "top-left", (70, -45), (90, 40), 17, "#101820"),
        label("Coins", "0", "top-left", (210, -45), (160, 50), 30, "#ffd23f", alignment=MIDDLE_LEFT),
        hud_badge("LivesBadge", (120, -100), "#e74c3c"),
        label("LivesCaption", "LIVES", "top-left", (70, -100), (90, 40), 17, "#ffffff"),
        label("Lives", "3", "top-left", (210, -100), (160, 50), 30, alignment=MIDDLE_LEFT),
        label("Timer", "", "top", (0, -45), (300, 50), 30),
        # Under the lives, clear of the run clock and the best time at the top middle.
        obj("Targets", [rect("top-left", (160, -155), (300, 50))], [
            label("Caption", "TARGETS", at=(-70, 0), size=(150, 50), font=20, color="#ff8a65"),
            label("ToKill", "0", at=(75, 0), size=(140, 50))], active=False),
        label("NosCaption", "NITRO", "top", (-205, -150), (80, 24), 16, "#36c5f0"),
        obj("NosBar", [rect("top", (0, -150), (320, 24)), image("#202020c0", raycast=False)], [
            obj("Fill", [stretch(2), image("#36c5f0", raycast=False, type=3, fillMethod=0, fillAmount=0)]),
            label("NosText", "0", size=(320, 24), font=18)]),
        # Shown on the desktop instead of the phone's controls: which key does what.
        label("KeyHints", DESKTOP_KEYS, "bottom", (0, 26), (1240, 36), 18, "#ffffffd0"),
        # The driving controls share one parent with the tutorial's blocker, so that bringing a control to
        # the front puts it above the blocker.
        obj("Controls", [stretch()], [
            hold("Left", "<", "bottom-left", (100, 110), (150, 150), "SteerInput", -1.0, 0.0, "#2d6cdf", 48),
            hold("Right", ">", "bottom-left", (270, 110), (150, 150), "SteerInput", 1.0, 0.0, "#2d6cdf", 48),
            obj("SteeringWheel", [rect("bottom-left", (190, 160), (260, 260)), image("#3a3a3acc"),
                                  comp("Steeringwheel", {"UI_Element": CONTROLS + "/SteeringWheel",
                                                         "inp": INPUT})],
                [label("Mark", "^", at=(0, 100), size=(60, 60), font=40)], active=False),
            hold("Race", "GO", "bottom-right", (-100, 120), (160, 160), "RaceInput", 1, 0, "#2e9d4a", 34),
            hold("Brake", "BRAKE", "bottom-right", (-270, 100), (140, 140), "BrakeInput", 1, 0, "#c0392b", 24),
            hold("Handbrake", "HAND", "bottom-right", (-270, 250), (110, 110), "HandBrakeInput", 1, 0,
                 "#7f8c8d", 22),
            nitro_button(),
            # The tutorial's full-screen blocker: when shown, it takes every touch before the controls behind it.
            obj("Blocker", [stretch(), image("#00000060")], active=False),
        ]),
        # Up the right edge, above the phone's nitro button and the desktop's speed gauge and below the top
        # row, so that neither the road nor the vehicle is covered.
        obj("Weapons", [stretch(), comp("AdCaller")], [
            fire("Shoot", "FIRE", "bottom-right", (-100, 440), 110, "BulletShoot",
                 [obj("BulletGlow", [stretch(-8), image("#ffd23f80", raycast=False)], active=False)]),
            # The rocket button rides on the missile button, so it shows and hides with it.
            fire("Missile", "MISSILE", "bottom-right", (-100, 555), 100, "MissileShoot", [
                fire("Rockets", "ROCKETS", "left", (-65, 0), 100, "MiniRocketShoot"),
                # Missiles for a video: the run stands still while it is asked for (the time scale comes
                # back by itself), and the video pays 500 coins.
                button("MissileVideo", "VIDEO +500", "left", (-190, 0), (120, 50), [
                    call(GM, "ShootMissileButtonWithAdClicked", component=SHOOTING),
                    call(GM, "WatchVideoToGetMissiles", component=SHOOTING),
                    call(WEAPONS, "ShowRewardedInterstitialAdWithNo", ads.PLUS_500, "AdCaller"),
                    call(GM, "WatchVideoToGetMissilesCallBack", component=SHOOTING)], color="#7b3fe4", font=16)]),
        ]),
        # "GO!" over the road for the first seconds.
        obj("Go", [rect("center", (0, 120), (400, 120)), text("GO!", 96, "#ffd23f"), comp("objfalse", {"time": 2})]),
        air_score_panel(),
        kill_popup(),
        star_icons(),
        pickup_effects(),
        button("Pause", "II", "top-right", (-60, -60), (90, 90), [call(GM, "Pause", component=PANELS)], font=34),
        button("Reset", "RESET", "top-right", (-170, -60), (110, 90), [call(GM, "ResetCar", 0, LIVES)], font=22),
        button("Camera", "CAM", "top-right", (-290, -60), (110, 90), [call(GM, "ChangeCamera", component=PANELS)],
               font=22),
    ])


def panel(name, title, children, active=False, extra=()):
    return obj(name, [stretch(), image(PANEL_COLOUR)] + list(extra),
               [label("Title", title, "top", (0, -90), (900, 90), 54)] + children, active=active)


# The end panels ask for an interstitial each time they show (the dispatcher's pacing decides) and carry the
# AdCaller their video buttons call.
# The end-of-run panels' interstitial is paced for the player (none after the tutorial or a level's first
# failure); the dispatcher's interval does the rest.
AD_PANEL = [comp("RunEndInterstitial"), comp("AdCaller")]
FAIL_AD_PANEL = [comp("RunEndInterstitial", {"failurePanel": True}), comp("AdCaller")]


def leave_buttons(y, with_next):
    items = [("Home", "HOME", "Home"), ("Garage", "GARAGE", "GoToGarage"), ("Restart", "RESTART", "Restart")]
    if with_next:
        items.append(("Next", "NEXT", "Next"))
    width = 210
    x0 = -(len(items) - 1) * (width + 30) / 2
    return [button(n, caption, "center", (x0 + i * (width + 30), y), (width, 80),
                   [call(GM, op, component=GM)], font=26) for i, (n, caption, op) in enumerate(items)]


def pause_panel():
    options = obj("Controls", [rect("center", (0, 20), (640, 90))], [
        button("Buttons", "BUTTONS", "center", (-160, 0), (280, 80),
               [call("Canvas", "LeftRight", component="controlswitch")], font=24,
               children=[obj("Tick", [rect("right", (-24, 0), (28, 28)), image("#ffd23f", raycast=False)])]),
        button("Wheel", "WHEEL", "center", (160, 0), (280, 80),
               [call("Canvas", "Streeing", component="controlswitch")], font=24,
               children=[obj("Tick", [rect("right", (-24, 0), (28, 28)), image("#ffd23f", raycast=False)])]),
    ])
    resume = button("Resume", "RESUME", "center", (0, 150), (320, 90), [call(GM, "Resume", component=PANELS)])
    tutorial = label("Tutorial", "Hold GO to drive, steer with < and >", at=(0, -110), size=(900, 50), font=24,
                     active=False)
    store = button("FreeCoins", "FREE COINS", "top-right", (-170, -60), (280, 70),
                   [call(GM, "OpenStore", component=PANELS)], color="#7b3fe4", font=24)
    # No interstitial on pausing: the player asked for the game, not an ad; the store's videos are here.
    native = promo.native_ad(PAUSE + "/NativeAd", "left", (150, 90))
    return panel("Pause", "PAUSED", [resume, options, tutorial, store] + leave_buttons(-220, False) + native +
                 [ads.ad_loading_overlay()], extra=[comp("AdCaller")])


def complete_panel():
    rows = [label("RewardCaption", "REWARD", at=(-200, 150), size=(300, 60), font=30),
            label("Reward", "0", at=(150, 150), size=(300, 60), font=40, color="#ffd23f"),
            label("CoinsCaption", "COINS", at=(-200, 70), size=(300, 60), font=30),
            label("Coins", "0", at=(150, 70), size=(300, 60), font=40, color="#ffd23f"),
            label("TotalCaption", "EARNED", at=(-200, -10), size=(300, 60), font=30),
            label("Total", "0", at=(150, -10), size=(300, 60), font=40, color="#ffd23f"),
            # The run's time and the best of this level and vehicle (RunTimeDisplay fills them).
            # Left of the promotion icon in the top right corner.
            label("TimeCaption", "TIME", at=(-480, 205), size=(140, 50), font=28),
            label("Time", "-", at=(-310, 205), size=(200, 50), font=34, color="#ffd23f"),
            label("BestCaption", "BEST", at=(-110, 205), size=(140, 50), font=28),
            label("Best", "-", at=(60, 205), size=(200, 50), font=34, color="#ffd23f"),
            obj("NewBest", [rect("center", (270, 205), (200, 46)), image("#2e9d4a", raycast=False)],
                [label("Text", "NEW BEST", size=(200, 46), font=24)], active=False)]
    double = ads.video_button("Double", "2X COINS  (VIDEO)", (0, -100), (420, 80), ads.DOUBLE_REWARD, COMPLETE)
    # A rewarded interstitial: 1000 coins for an ad between levels, asked for by the player.
    bonus = button("Bonus", "+1000 (AD)", "center", (390, -100), (240, 80),
                   [call(COMPLETE, "ShowRewardedInterstitialAd", component="AdCaller")], color="#7b3fe4", font=22)
    # The doubled reward is paid once: its button gives way to a note when the video has paid (RunRewards).
    thanks = label("DoubleTaken", "COINS DOUBLED", at=(0, -100), size=(420, 80), font=26, color="#ffd23f",
                   active=False)
    p = panel("Complete", "LEVEL COMPLETE", rows + [double, bonus, thanks] + leave_buttons(-200, True) +
              online.complete_rows() + [promo.gameplay_promo(COMPLETE, 1)], extra=AD_PANEL)
    p["components"].append(comp("RunTimeDisplay", {"timeText": COMPLETE + "/Time", "bestText": COMPLETE + "/Best",
                                                   "newBestMark": COMPLETE + "/NewBest"}))
    p["components"].append(online.complete_display(COMPLETE))
    return p


def fail_panel():
    rows = [label("Coins", "Coins: 0", at=(0, 100), size=(600, 60), font=36, color="#ffd23f")]
    skip = ads.video_button("Skip", "SKIP LEVEL  (VIDEO)", (0, 10), (420, 80), ads.NEXT_LEVEL, FAIL)
    # The skip is the video's: the next level loads only when it has paid (reward 8), and the button stays
    # until then, so a video that did not play can be asked for again.
    # No free NEXT after a failure: the way on is SKIP LEVEL's video, or the level again.
    leave = leave_buttons(-120, False)
    return panel("Fail", "LEVEL FAILED", rows + [skip] + leave + [promo.gameplay_promo(FAIL, 1)], extra=FAIL_AD_PANEL)


def rate_panel():
    # Five star shapes: a dim star each, and the lit one over it ("On", the run controller's RateStars) up
    # to the star tapped. The button's own picture is clear: it is only there to take the tap.
    stars = []
    for k in range(5):
        unlit = label("Unlit", STAR, size=(100, 100), font=88, color="#4a5563")
        lit = obj("On", [stretch(), image("#00000000", raycast=False)],
                  [label("Star", STAR, size=(100, 100), font=88, color="#ffd23f")], active=False)
        stars.append(button("Star%d" % (k + 1), "", "center", (-240 + 120 * k, 40), (100, 100),
                            [call(GM, "RateUsButtonEvent", k + 1, RATE_PROMPT)], color="#00000000",
                            children=[unlit, lit]))
    rate = button("RateButton", "RATE NOW", "center", (0, -90), (320, 80), [call(GM, "RateLink", component=RATE_PROMPT)],
                  active=False)
    close = button("Close", "X", "top-right", (-50, -50), (70, 70), [call(GM, "CloseRate", component=RATE_PROMPT)])
    # The close button shows up a moment after the prompt.
    return obj("RateUs", [rect("center", (0, 0), (720, 360)), image("#1c2833"),
                          comp("crossbtnactive", {"cross": RATE + "/Close", "time": 1.5})],
               [label("Title", "RATE US", "top", (0, -40), (600, 60), 40)] + stars + [rate, close], active=False)


def canvas():
    return obj("Canvas", [comp("Canvas"), comp("controlswitch", {
        "controlbtn": [CONTROLS + "/Left", CONTROLS + "/Right", CONTROLS + "/SteeringWheel"],
        "tick": [PAUSE + "/Controls/Buttons/Tick", PAUSE + "/Controls/Wheel/Tick"]}),
        comp("PlatformHud", {"touchControls": [CONTROLS, PAUSE + "/Controls"],
                             "desktopOnly": [HUD + "/KeyHints"],
                             "hints": [PAUSE + "/Tutorial"] + fire_key_hints()[0],
                             "desktopHints": [DESKTOP_TUTORIAL] + fire_key_hints()[1],
                             "keyHints": HUD + "/KeyHints", "padHints": PAD_KEYS})], [
        gameplay_panel(),
        pause_panel(),
        complete_panel(),
        fail_panel(),
        rate_panel(),
        # The run opens out of black.
        obj("StartFade", [stretch(), image("#000000", raycast=False),
                          comp("FadeInOut", {"type": 1, "speed": 0.8, "blackImage": "Canvas/StartFade"})]),
        ads.store_panel("Canvas"),
        *promo.overlays("Canvas"),
        obj("Loading", [stretch(), image("#000000")],
            [label("Text", "LOADING...", at=(0, -40), size=(600, 80), font=40),
             # A square emblem over the caption, as wide as the strip it sits in is high.
             obj("BadgeStrip", [rect("center", (0, 90), (600, 120))], [
                 obj("Badge", [stretch(), image("#ffd23f", raycast=False), comp("HeightAndWidthMatcher")])])]),
    ])


PODIUM_VIEW = "Podium View"
ORBIT_VIEW = "Orbit View"


def finish_cut_scene():
    """Shown 1.5 s after the finish for 8 s: the vehicle of the run on a podium, under a banner."""
    podium = obj("Podium", [comp("MeshRenderer", {"mesh": 2, "material": "Finish"})],
                 position=(0, -0.5, 0), scale=(9, 1, 9))
    models = obj("Models", children=[display_model(i) for i in range(VEHICLES)], position=(0, 0.9, 0),
                 rotation=(0, 140, 0))
    # The podium turns the vehicle by itself, and follows a drag.
    turntable = obj("Turntable", [comp("CameraRotateWithFinger", {"MonsterObj": "FinishCutScene/Models",
                                                                 "targetcamera": "FinishCutScene/Turntable",
                                                                 "speed": 25})], rotation=(0, 140, 0))
    camera = {"depth": 1, "fieldOfView": 45, "backgroundColor": "#101820"}
    # A drag swings the podium view round the vehicle.
    cam = obj(PODIUM_VIEW, [comp("Camera", camera), comp("CameraMovement", {
        "cam": "FinishCutScene/" + PODIUM_VIEW, "target": "FinishCutScene/Models", "distanceToTarget": 11})],
        position=(0, 3, -11), rotation=(12, 0, 0))
    # The player's own look at the vehicle: the pointer orbits it, C switches to a view from behind.
    orbit = obj(ORBIT_VIEW, [comp("Camera", camera), comp("CamerFollow", {
        "mode": 2, "target": "FinishCutScene/Models",
        "orbitSettings": {"distance": 9, "minVerticalAngle": 5, "maxVerticalAngle": 60, "minDistance": 6,
                          "maxDistance": 16},
        "smoothFollowSettings": {"distance": 8, "height": 2.5}})],
        position=(0, 3, -11), rotation=(12, 0, 0), active=False)
    light = obj("PodiumLight", [comp("Light", {"intensity": 1.2, "ambient": 0.45})], rotation=(45, 30, 0))
    banner = obj("Banner", [comp("Canvas", {"sortingOrder": 5}), comp("CameraSwitch", {
        "objects": ["FinishCutScene/" + PODIUM_VIEW, "FinishCutScene/" + ORBIT_VIEW],
        "text": "FinishCutScene/Banner/View/Label"})], [
        obj("BlackImage", [rect("top", (0, -70), (1280, 140)), image("#000000b0", raycast=False)],
            [label("Text", "FINISH!", size=(800, 120), font=72, color="#ffd23f")]),
        # Shows the current view's name; a click goes on to the next view.
        button("View", PODIUM_VIEW, "bottom-right", (-140, 70), (240, 80),
               [call("FinishCutScene/Banner", "NextCamera", component="CameraSwitch")], font=24),
        # The orbit view's own switch: from behind the vehicle, or free under the pointer (also key C).
        button("Behind", "BEHIND", "bottom-right", (-400, 70), (200, 80),
               [call("FinishCutScene/" + ORBIT_VIEW, "CameraButtonClicked", component="CamerFollow")], font=24)])
    return obj("FinishCutScene", children=[podium, models, turntable, cam, orbit, light, banner],
               position=(0, -400, 0),
               active=False)


def gameplay_scene():
    gm_fields = {
        "isTestingMode": False,
        "vehicleTemplates": ["Vehicle%d" % i for i in range(VEHICLES)],
        "levelTemplates": ["Level%d" % i for i in range(LEVELS)],
        # Left empty: the spawned vehicle template is the player vehicle (see docs/content.md).
        "vehicleObj": None,
        "Monster": ["FinishCutScene/Models/Monster%d" % i for i in range(VEHICLES)],
        "blackimage": "FinishCutScene/Banner/BlackImage",
        "cutscene": "FinishCutScene",
        "Music": "Music",
        "assetsAreaLoading": "Canvas/Loading",
        "cameraController": "CameraRig",
        "Nosbar": HUD + "/NosBar/Fill", "NosbarText": HUD + "/NosBar/NosText",
    }
    # The run's roles beside the run controller, each with the panels, texts and buttons it drives.
    roles = [
        comp(PANELS, {"gameplayPanel": HUD, "pausePanel": PAUSE, "missionCompletePanel": COMPLETE,
                      "missionFailPanel": FAIL}),
        comp(LIVES, {"livesCounterText": HUD + "/Lives"}),
        comp(REWARDS, {"coinsTextGameplay": HUD + "/Coins", "coinsTextGameover": FAIL + "/Coins",
                       "levelCompleteRewardText": COMPLETE + "/Reward", "coinsTextGameComplete": COMPLETE + "/Coins",
                       "totalRewardTextGameComplete": COMPLETE + "/Total",
                       "doubleButton": COMPLETE + "/Double", "doubledNote": COMPLETE + "/DoubleTaken"}),
        comp(RATE_PROMPT, {"RateUsPanel": RATE, "RateStars": [RATE + "/Star%d/On" % k for k in range(1, 6)],
                           "RateButton": RATE + "/RateButton"}),
        comp(SHOOTING, {"shootBtn": HUD + "/Weapons/Shoot", "missileBtn": HUD + "/Weapons/Missile"}),
        comp(DOWNFORCE),
        comp("RunCountdown", {"timerText": HUD + "/Timer"}),
    ]
    registries = obj("Registries", [
        comp("GameStateHandler"),
        comp("GameObjectsContainer", {
            "playerCar": None,  # the spawned vehicle's, filled in when it is spawned
            "playerMainCamera": "CameraRig", "playerMainCameraScript": "CameraRig",
            "cameraBlur": "CameraRig", "cameraGrayScale": "CameraRig", "lookAtConstraint": "CameraRig",
            # Left empty: the action cameras look at the spawned vehicle, filled in when it is spawned.
            "targetForActionCamera": None, "airScoreCounterInstance": EVENTS}),
        comp("UiObjectsContainer", {
            "nosBtn": CONTROLS + "/Nitro", "rightBtn": CONTROLS + "/Right", "leftBtn": CONTROLS + "/Left",
            "raceBtn": CONTROLS + "/Race", "brakeBtn": CONTROLS + "/Brake", "pauseBtn": HUD + "/Pause",
            "resetBtn": HUD + "/Reset", "blockerImage": CONTROLS + "/Blocker",
            "pauseManueTutorial": PAUSE + "/Tutorial",
            "bulletGlowImage": HUD + "/Weapons/Shoot/BulletGlow", "toKillText": HUD + "/Targets/ToKill",
            # A reset while the vehicle is held to shoot would drop it off its shooting place.
            "objectsToDisableInShootingMode": [CONTROLS, HUD + "/Reset"]}),
        comp("TimeManager"),
        # Return and the pad's Back are the RESET button's (GameplayKeys): back to the last checkpoint,
        # upright on the road, rather than the vehicle package's reset where the vehicle stands.
        comp("InputManager", {"fireButtonDownEvent": "FireButtonDown", "fireButtonUpEvent": "FireButtonUp",
                              "resetVehicleKey": 0, "resetVehiclePadKey": 0}),
    ])
    camera = obj("CameraRig", [
        comp("Camera", {"fieldOfView": 60, "farClipPlane": 1500}),
        comp("AudioListener"),
        # Framed for a 4.2 m car and scaled to the vehicle; quick to swing round a turn so the way ahead shows.
        comp("CameraController", {"mode": 0, "fitToTarget": True,
                                  "smoothFollow": {"distance": 6.5, "height": 2.9, "viewHeightRatio": 0.45,
                                                   "rotationDamping": 5, "heightDamping": 4}}),
        comp("GrayscaleFilter", enabled=False),
        comp("FocusBlurFilter", enabled=False),
        # At the finish the rig stops following and only turns to watch the vehicle roll out.
        comp("LookAtConstraint", enabled=False),
    ], position=(0, 5, -10), tag="MainCamera")
    return document([
        registries,
        obj(GM, [comp(GM, gm_fields)] + roles + [comp("GameplayKeys")]),
        camera,
        finish_cut_scene(),
        obj("Music", [comp("AudioSource", {"clip": "GameplayMusic", "loop": True, "playOnAwake": True,
                                           "volume": 0.25})]),
        obj("NosSound", [comp("AudioSource", {"clip": "Nitro", "playOnAwake": False})]),
        run_events(),
        damage_numbers(),
        promo.promotion_root("Canvas"),
        # The best run's ghost: drawn only, never touched.
        obj("Ghost Driver", [comp("GhostVehicle", {"alpha": 0.4, "tint": "#b8e4ff"})]),
        canvas(),
    ])


# ---- clips, controllers and sounds the scene names (written under content/assets/) ----------------

def assets():
    def clip(length, curves, loop=False):
        return {"length": length, "loop": loop, "curves": curves}

    return {
        # The air score pops in when shown and shrinks away on "Play".
        "animations/AirScoreShow.json": clip(0.15, [
            {"path": "", "property": "scale", "keys": [[0, 0.6, 0.6, 1], [0.15, 1, 1, 1]]}]),
        "animations/AirScoreClose.json": clip(0.4, [
            {"path": "", "property": "scale", "keys": [[0, 1, 1, 1], [0.4, 0.2, 0.2, 1]]},
            {"path": "", "property": "active", "keys": [[0, 1], [0.4, 0]]}]),
        "animators/AirScorePanel.json": {
            "parameters": [{"name": "Play", "type": "trigger"}],
            "states": [{"name": "Shown", "clip": "AirScoreShow"}, {"name": "Closing", "clip": "AirScoreClose"}],
            "defaultState": "Shown",
            "transitions": [{"from": "Shown", "to": "Closing",
                             "conditions": [{"parameter": "Play", "mode": "if"}]}]},
        # The nitro button's glow pulses once a nitro pickup is taken, until the button is pressed.
        "animations/NosPulse.json": clip(0.8, [
            {"path": "Glow", "property": "color", "keys": [[0, 0.21, 0.77, 0.94, 0.2], [0.4, 0.21, 0.77, 0.94, 0.8],
                                                           [0.8, 0.21, 0.77, 0.94, 0.2]]}], loop=True),
        "animators/NosPulse.json": {"states": [{"name": "Pulse", "clip": "NosPulse"}]},
        # The kill popup pops in and switches itself off at the end of its clip.
        "animations/KillPopup.json": {"length": 1.2, "loop": False, "curves": [
            {"path": "", "property": "scale", "keys": [[0, 0.5, 0.5, 1], [0.15, 1.1, 1.1, 1], [0.3, 1, 1, 1]]}],
            "events": [{"time": 0.15, "operation": "TriggerEvent"},
                       {"time": 1.2, "operation": "DisableEnemyKilledPopUp"}]},
        "animators/KillPopup.json": {"states": [{"name": "Show", "clip": "KillPopup"}]},
        "audio/StarPickup.json": {"generator": "sweep", "length": 0.15, "frequency": 1200, "to": 1800,
                                  "volume": 0.35},
    }
