"""The menu scene "menu": the main panel, the mode panel, the showroom with its turning display models and
stat bars, the level selection (and its kids twin) with lock marks and highlights, settings, achievements, the
daily prize of the daily-rewards service, the first-run prompt and overlays, the privacy policy and the
question before quitting. The launch scene's loading screen leads here.
"""

import math

import ads
import online
from courses import LEVELS
import promo
from docs import MIDDLE_LEFT, POINTER_CLICK, button, call, comp, document, image, label, obj, rect, stretch, text
from vehicles import COUNT as VEHICLES, TUNINGS, display_model

MENU = "MainMenu"
C = "Canvas"
SHADE = "#101820e6"
SCRIM = "#10182099"

# Prices by vehicle index: the first is the player's from the start, the rest grow with the vehicle.
PRICES = [0, 1500, 3000, 4500, 6000, 8000, 10000, 12500, 15000, 18000, 22000, 26000, 30000]
assert len(PRICES) == VEHICLES

# Achievement number -> what earns it and its reward (row 0 stands for no achievement).
ACHIEVEMENTS = [
    (1, "PLAY FOR 10 MINUTES", 500),
    (2, "BUY THE PICKUP", 1000),
    (3, "PLAY FOR 20 MINUTES", 1500),
    (4, "UNLOCK 4 LEVELS", 1500),
    (5, "EARN 50000 IN REWARDS", 5000),
    (6, "UNLOCK 14 LEVELS", 3000),
]

DAILY_PRIZES = [5000, 10000, 15000, 20000, 25000, 30000, 100000]

# Addresses are settings of the build.
PRIVACY_URL = "https://stunts.example.com/privacy"
MORE_GAMES_URL = "https://play.google.com/store/apps/developer?id=Stunts"
STORE_URL = "market://details?id=com.stunts.game"
# The rating prompt's two key-and-value documents on the maker's server (content/server/menu/).
RATING_URL = "{server}/menu/rating.xml"
SPLASH_URL = "{server}/menu/splash.xml"


def stats(index):
    """Race, brake and handling, 0..1, from the vehicle's tuning."""
    _, mass, engine, top, grip, _, _, _, _, _ = TUNINGS[index]
    race = min(1.0, top / 46.0 * 0.6 + engine / mass / 9.0 * 0.4)
    brake = min(1.0, grip / 2.6)
    handling = min(1.0, max(0.2, 1.2 - mass / 3000.0) * grip / 2.6)
    return round(race, 2), round(brake, 2), round(handling, 2)


def m(operation, arg=None):
    return call(MENU, operation, arg, MENU)


def panel(name, title, children, active=False, colour=SHADE):
    kids = ([label("Title", title, "top", (0, -70), (900, 80), 50)] if title else []) + list(children)
    return obj(name, [stretch(), image(colour)], kids, active=active)


def hint(name, caption, at, active=False, anchor="center", width=420):
    """A first-run overlay: a pointer to the control to use, which takes no touch."""
    return obj(name, [rect(anchor, at, (width, 60)), image("#ffd23fd0", raycast=False)],
               [label("Label", caption, size=(width, 60), font=24, color="#101820")], active=active)


# ---- panels ------------------------------------------------------------------------------------------

def main_panel():
    badge = obj("Badge", [rect("top-right", (-6, -6), (26, 26)), image("#e53935", raycast=False)], active=False)
    left = [("Play", "PLAY", m("Play"), 0), ("Settings", "SETTINGS", m("OpenSettings"), -100),
            ("Achievements", "ACHIEVEMENTS", m("OpenAchievements"), -180),
            ("Daily", "DAILY PRIZE", m("dailyreward"), -260)]
    items = []
    for name, caption, op, y in left:
        big = name == "Play"
        items.append(button(name, caption, "left", (220, y + (60 if big else 0)), (340, 110 if big else 66), [op],
                            color="#2e9d4a" if big else "#2d6cdf", font=40 if big else 24,
                            children=[dict(badge)] if name in ("Achievements", "Daily") else ()))
    # The course editor: its door opens the editor's scene (made by the game, not a content file).
    editor = button("Editor", "EDITOR", "left", (220, -30), (340, 56),
                    [call(C + "/Main/Editor", "Open", component="CourseEditorDoor")], color="#e67e22", font=24)
    editor["components"].append(comp("CourseEditorDoor"))
    items.append(editor)
    small = [("Rate", "RATE US", "RateUs"), ("MoreGames", "MORE GAMES", "MoreGame"),
             ("Privacy", "PRIVACY", "privacypolicybtn"), ("Exit", "EXIT", "AskExit")]
    for k, (name, caption, op) in enumerate(small):
        items.append(button(name, caption, "bottom-right", (-110 - 200 * (3 - k), 50), (180, 56), [m(op)],
                            color="#3a3a3a", font=20))
    coins = obj("CoinBar", [rect("top-right", (-170, -50), (300, 64)), image("#10182099", raycast=False)],
                [label("Caption", "COINS", "left", (50, 0), (100, 64), 20, "#ffd23f"),
                 label("Coins", "0", "right", (-90, 0), (180, 64), 32, "#ffd23f")])
    title = label("Title", "STUNTS", "top-left", (240, -70), (420, 100), 72, "#ffd23f")
    # The players' rating over RATE US: five stars, 83 to 100 % lit each time the menu shows.
    rating = obj("Rating", [rect("bottom-right", (-710, 100), (170, 30)), image("#202020a0", raycast=False)], [
        obj("Stars", [stretch(2), image("#ffd23f", raycast=False, type=3, fillMethod=0, fillAmount=1),
                      comp("RatingPngSetter", {"ratingImage": C + "/Main/Rating/Stars"})]),
        label("Label", "\u2605 \u2605 \u2605 \u2605 \u2605", size=(170, 30), font=22, color="#101820")])
    store = button("FreeCoins", "FREE COINS", "top-right", (-170, -130), (300, 60), [m("OpenStore")],
                   color="#7b3fe4", font=24)
    # The maker's promotions on the right: the cycling icon (shown by the server's configuration), a house ad
    # and the cross-promotion card.
    icon = promo.cycling_icon(C + "/Main/PromoIcon", 0, "top-right", (-170, -240))
    hot = button("HotGame", "HOT GAME", "top-right", (-170, -330), (240, 50),
                 [call(C + "/HouseAd1", "showchartBoost", component="ChartboostManager")], color="#f0a020", font=22)
    # A pointing hand at PLAY until the first press anywhere; a welcome line for the first seconds.
    hand = obj("Hand", [rect("left", (430, 60), (70, 70)), image("#ffd23f", raycast=False),
                        comp("btndisactive", {"hand": C + "/Main/Hand"})],
               [label("Label", "\u261c", size=(70, 70), font=48, color="#101820")])
    welcome = obj("Welcome", [rect("top-left", (240, -130), (420, 40)), comp("panelfalse", {"time": 4})],
                  [label("Label", "READY TO DRIVE?", size=(420, 40), font=24)])
    return obj("Main", [stretch()], [title, coins, store] + items + [hand, welcome, rating, icon, hot,
                                                                     promo.promotion_page(C),
                                                                     hint("Tutorial", "TAP PLAY TO START", (-130, 180)),
                                                                     incentive_popup()])


def incentive_popup():
    """The incentive rating card over the showroom stage: a click anywhere on it rates (IncentiveRate), its X
    declines (neither card asks again). Shown by CheckRating when the maker's server and the pacing allow."""
    stars = obj("Stars", [rect("center", (0, -10), (300, 50))],
                [label("Star%d" % k, "\u2605", at=(-120 + 60 * k, 0), size=(56, 56), font=48, color="#ffd23f")
                 for k in range(5)])
    close = button("Close", "X", "top-right", (-28, -28), (44, 44),
                   [call(C + "/Main/IncentiveRating", "Decline", component="IncentiveRate")], color="#3a3a3a", font=24)
    # Right of the menu's column of buttons at every window shape (the canvas narrows at 4:3).
    return obj("IncentiveRating", [rect("left", (670, -30), (480, 240)), image("#1c2833f2"),
                                   comp("IncentiveRate", {"storeUrl": STORE_URL})], [
        label("Title", "ENJOYING STUNTS?", "top", (0, -40), (440, 60), 34, "#ffd23f"),
        stars,
        obj("RateNow", [rect("bottom", (0, 40), (300, 56)), image("#2e9d4a", raycast=False)],
            [label("Label", "RATE US ON THE STORE", size=(300, 56), font=22)]),
        close], active=False)


def mode_panel():
    modes = [("Normal", "NORMAL", "Pick a car and a level", 0), ("Quick", "QUICK PLAY", "Straight into the next level", 1),
             ("Kids", "KIDS", "Nitro by itself", 2)]
    items = []
    for k, (name, caption, line, mode) in enumerate(modes):
        items.append(button(name, caption, "center", (-380 + 380 * k, 20), (320, 200), [m("SelectMode", mode)],
                            color=["#2e9d4a", "#2d6cdf", "#f0a020"][k], font=40,
                            children=[label("Line", line, "bottom", (0, 30), (300, 40), 18)]))
    back = button("Back", "BACK", "bottom-left", (110, 60), (180, 70), [m("BackFromMode")], color="#3a3a3a", font=24)
    native = promo.native_ad(C + "/Mode/NativeAd", "bottom", (0, 110), wide=True)
    return panel("Mode", "CHOOSE A MODE", items + [back] + native + [hint("Tutorial", "START WITH NORMAL", (-380, 160))],
                 colour=SCRIM)


def bar(name, caption, y):
    return obj(name, [rect("top-left", (280, y), (300, 26)), image("#202020c0", raycast=False)], [
        label("Caption", caption, "left", (-60, 0), (100, 26), 20, alignment=MIDDLE_LEFT),
        obj("Fill", [stretch(2), image("#36c5f0", raycast=False, type=3, fillMethod=0, fillAmount=0)])])


def video_unlock():
    """Rides on the buy button (shown with it, for a car not bought): a rewarded video unlocks the car."""
    return button("Video", "FREE WITH A VIDEO", "center", (0, 85), (340, 56),
                  [call(C + "/Showroom", "WatchVideo", component="WatchVideoUnlock")], color="#7b3fe4", font=22)


def store_button():
    """Opens the video store by itself, without the menu (WatchVideoStoreButtonClick)."""
    b = button("FreeCoins", "FREE COINS", "top-right", (-130, -120), (220, 56), color="#7b3fe4", font=22)
    b["components"].append(comp("WatchVideoStoreButtonClick"))
    return b


def showroom_panel():
    race, brake, handling = zip(*[stats(i) for i in range(VEHICLES)])
    p = C + "/Showroom/"
    fields = {
        "vehicles": ["Stage/Models/Monster%d" % i for i in range(VEHICLES)],
        "prices": PRICES, "race": list(race), "brake": list(brake), "handling": list(handling),
        "raceFillBar": p + "Stats/Race/Fill", "brakeFillBar": p + "Stats/Brake/Fill",
        "handlingFillBar": p + "Stats/Handling/Fill",
        "priceText": p + "Buy/Label", "coinsText": p + "Coins",
        "selectButton": p + "Select", "buyButton": p + "Buy", "next": p + "Next", "perivous": p + "Previous",
        "notEnoughCashPanel": p + "NotEnoughCash", "vehicleAnimator": None, "allcars": "Stage/Models",
        # BACK goes where the player came from: the mode panel.
        "Selectionpanel": C + "/Levels", "mainPanel": C + "/Mode", "modeSelectionPanel": C + "/Mode",
        "Mainmenu": C + "/Levels",
        "vehicleNames": [t[0].upper() for t in TUNINGS], "nameText": p + "Name",
    }
    stats_box = obj("Stats", [rect("top-left", (0, 0), (0, 0))],
                    [bar("Race", "SPEED", -170), bar("Brake", "BRAKE", -210), bar("Handling", "GRIP", -250)])
    cash = obj("NotEnoughCash", [stretch(), image("#000000a0")], [
        obj("Box", [rect("center", (0, 0), (560, 240)), image("#1c2833f2")],
            [label("Text", "NOT ENOUGH COINS", at=(0, 50), size=(520, 60), font=34)]),
        button("Ok", "OK", "center", (0, -60), (200, 70),
               [call(C + "/Showroom", "CloseNotEnoughCashPanel", component="VehicleSelection")], font=26),
        # Shown by its button: asks for a rewarded video worth 1000 coins, shows "AD LOADING..." and goes.
        button("Video", "+1000 (VIDEO)", "center", (0, -140), (300, 60),
               [call(p + "NotEnoughCash/Request", "SetActive", True)], color="#7b3fe4", font=22),
        obj("Request", [rect("center", (0, -200), (300, 44)), image("#000000c0", raycast=False),
                        comp("ShowRewardedAd", {"rewardedAdId": ads.PLUS_1000}),
                        comp("AdsCallingManagerVarnelDep", {"AdloadP": p + "NotEnoughCash/Request"}),
                        comp("WaitAndDisable", {"waitTime": 1})],
            [label("Text", "AD LOADING...", size=(300, 44), font=20)], active=False)],
        active=False)
    items = [
        label("Title", "SHOWROOM", "top", (0, -50), (600, 70), 44),
        label("Name", "", "top", (0, -120), (600, 60), 38, "#ffd23f"),
        label("Coins", "0", "top-right", (-130, -50), (220, 60), 32, "#ffd23f"),
        stats_box,
        button("Previous", "<", "left", (90, 0), (110, 140), [call(C + "/Showroom", "Previous",
                                                                component="VehicleSelection")], font=56),
        button("Next", ">", "right", (-90, 0), (110, 140), [call(C + "/Showroom", "Next",
                                                             component="VehicleSelection")], font=56),
        # Above the ad banner's strip along the bottom.
        button("Buy", "BUY : 0", "bottom", (0, 125), (340, 90), [call(C + "/Showroom", "BuyVehicle",
                                                                    component="VehicleSelection")],
               color="#f0a020", font=30, children=[video_unlock()]),
        button("Select", "SELECT", "bottom", (0, 125), (340, 90), [call(C + "/Showroom", "Continue",
                                                                      component="VehicleSelection")],
               color="#2e9d4a", font=34, active=False),
        # Why a press of FREE WITH A VIDEO showed no video (WatchVideoUnlock), for a few seconds.
        obj("VideoStatus", [rect("bottom", (0, 264), (640, 40)), image("#101820d8", raycast=False)],
            [label("Text", "", size=(640, 40), font=22, color="#ffd23f")], active=False),
        button("Back", "BACK", "bottom-left", (110, 60), (180, 70), [call(C + "/Showroom", "Back",
                                                                        component="VehicleSelection")],
               color="#3a3a3a", font=24),
        hint("Tutorial", "BUY OR SELECT A CAR", (-200, 125), anchor="bottom-right", width=340),
        store_button(),
        cash,
        # While the showroom is open its own camera circles the car (a finger's drag swings it, and the
        # lens closes in); it is the scene's main camera then.
        obj("ShowroomCamera", [comp("Camera", {"depth": 1, "fieldOfView": 60, "backgroundColor": "#4a78b5"}),
                               comp("SelectionCamMovemoment", {"vehicleRoot": "Stage/Models",
                                                               "cameraRotateSpeed": 5})],
            position=(0, 2.4, -8.8), rotation=(10, 0, 0), tag="MainCamera"),
    ]
    # The OK of "not enough coins" shows up a moment after the message.
    cash["components"].append(comp("crossbtnactive", {"cross": p + "NotEnoughCash/Ok", "time": 0.8}))
    unlock = comp("WatchVideoUnlock", {"rewardedAdId": ads.VEHICLE_UNLOCK, "showroom": C + "/Showroom",
                                       "statusText": p + "VideoStatus/Text", "statusPanel": p + "VideoStatus"})
    return obj("Showroom", [stretch(), comp("VehicleSelection", fields), unlock], items, active=False)


def level_panel(name, title, mode_panel_path, kids=False):
    """The level selection. The kids' one skips the showroom (Back goes to the mode panel) and is their own:
    big bright buttons, no best times, the balance always in view, and a word on the nitro that fires by
    itself."""
    p = C + "/" + name
    size = (180, 104) if kids else (150, 90)
    glows = [obj("Glow%d" % i, [rect("top-left", grid_at(i, kids), (size[0] + 18, size[1] + 18)),
                                image("#ffd23f", raycast=False)], active=False) for i in range(LEVELS)]
    buttons = []
    for i in range(LEVELS):
        # A click on the lock says what unlocks the level (the button under it is not pressable).
        lock = obj("Lock", [rect("center", (0, 0), size), image("#000000a0"),
                            comp("EventTrigger", {"triggers": [{"eventID": POINTER_CLICK, "callback": [
                                call(p, "LockedLevel", i, "LevelSelection")]}]})],
                   [label("Text", "LOCKED", "bottom", (0, 14), (size[0], 24), 15, "#bbbbbb")], active=False)
        children = [lock] if kids else [lock, label("Best", "", "bottom", (0, 12), (150, 22), 15, "#ffd23f"),
                                        online.level_record_label()]
        caption = ("START" if kids else "TUTORIAL") if i == 0 else str(i)
        colour = KIDS_COLOURS[i % len(KIDS_COLOURS)] if kids else "#2d6cdf"
        buttons.append(button("Level%d" % i, caption, "top-left", grid_at(i, kids), size,
                              [call(p, "SelectLevel", i, "LevelSelection")], color=colour,
                              font=(44 if i else 30) if kids else (34 if i else 22), children=children))
    grid = obj("Grid", [stretch()], glows + buttons)
    fields = {
        "levelButtons": [p + "/Grid/Level%d" % i for i in range(LEVELS)],
        "GlowImage": [p + "/Grid/Glow%d" % i for i in range(LEVELS)],
        "NextlevelButton": p + "/Play", "loadingPanel": p + "/Loading", "UnlockAllLevelbtn": None,
        "ModeSelection": mode_panel_path, "vehicleSelectionPanel": None if kids else C + "/Showroom",
        "lockedText": p + "/Locked",
    }
    loading = obj("Loading", [stretch(), image("#000000")],
                  [label("Text", "LOADING...", at=(0, -40), size=(600, 80), font=40)], active=False)
    hint_text = "TAP START, THEN PLAY" if kids else "THE TUTORIAL TEACHES THE CONTROLS"
    items = [
        label("Title", title, "top", (0, -50), (800, 70), 44),
        # Between the title (and the kids' word on the nitro) and the grid.
        label("Locked", "", "top", (0, -138 if kids else -106), (900, 30 if kids else 36), 20 if kids else 24,
              "#ffd23f", active=False),
        grid,
        button("Play", "PLAY", "bottom-right", (-150, 60), (240, 80),
               [call(p, "Nextbuttonshow", component="LevelSelection")], color="#2e9d4a", font=34, active=False),
        button("Back", "BACK", "bottom-left", (110, 60), (180, 70), [call(p, "Back", component="LevelSelection")],
               color="#3a3a3a", font=24),
        # For a new player only (the first levels unlocked): a pointer to where to start, for a few seconds.
        obj("FirstLevelsHint", [rect("bottom", (0, 60), (520, 60)), image("#ffd23fd0", raycast=False),
                                comp("objfalse1", {"time": 5})],
            [label("Label", hint_text, size=(520, 60), font=22, color="#101820")]),
        loading,
    ]
    comps = [stretch(), image(KIDS_SHADE if kids else SHADE), comp("LevelSelection", fields)]
    if kids:
        # The balance as it is stored, read every frame (hidden in the coins mode of this game mode).
        items.append(obj("Coins", [rect("top-right", (-150, -50), (260, 60)), text("0", 34, "#ffd23f"),
                                   comp("UpdateCoinsScript", {"coinsText": p + "/Coins"}), comp("disable")]))
        items.append(label("Nitro", "THE RED CANS FIRE THE NITRO BY THEMSELVES", "top", (0, -110), (900, 40), 24,
                           "#ffffff"))
    else:
        # Each unlocked level's best time with the chosen vehicle, under its number.
        comps.append(comp("LevelBestTimes", {"bestTexts": [p + "/Grid/Level%d/Best" % i for i in range(LEVELS)]}))
        # And the level's record with that vehicle and the player's rank, when a records server is set.
        comps.append(online.level_records(p, LEVELS))
        items.append(online.ghost_choice(p))
    return obj(name, comps, items, active=False)


KIDS_COLOURS = ["#e53935", "#f0a020", "#43a047", "#1e88e5", "#8e24aa"]
KIDS_SHADE = "#1b5e20e8"


def grid_at(i, kids=False):
    """Five buttons a row, four rows, from the top left of a 1280 x 720 canvas (the kids' a little larger)."""
    col, row = i % 5, i // 5
    if kids:
        return (190 + 225 * col, -200 - 122 * row)
    return (200 + 220 * col, -180 - 125 * row)


def settings_panel():
    p = C + "/Settings"
    s = lambda op, arg=None: call(p, op, arg, "Settings")  # noqa: E731
    quality = obj("Quality", [rect("center", (0, 120), (700, 90))], [
        label("Caption", "QUALITY", "left", (-20, 0), (200, 90), 28),
        button("Left", "<", "center", (-130, 0), (90, 80), [s("left")], font=44),
        label("Low", "LOW", at=(60, 0), size=(200, 80), font=32, active=False),
        label("Medium", "MEDIUM", at=(60, 0), size=(200, 80), font=32, active=False),
        label("High", "HIGH", at=(60, 0), size=(200, 80), font=32, active=False),
        button("Right", ">", "center", (250, 0), (90, 80), [s("right")], font=44),
        # Or straight to one of the three.
        button("SetLow", "LOW", "center", (-60, -70), (120, 44), [s("SetLowQuality")], color="#3a3a3a", font=18),
        button("SetMedium", "MEDIUM", "center", (70, -70), (120, 44), [s("SetMediumQuality")], color="#3a3a3a",
               font=18),
        button("SetHigh", "HIGH", "center", (200, -70), (120, 44), [s("SetHighQuality")], color="#3a3a3a",
               font=18)])

    def switch(name, caption, y, operation):
        return obj(name, [rect("center", (0, y), (700, 90))], [
            label("Caption", caption, "left", (-20, 0), (200, 90), 28),
            button("On", "ON", "center", (60, 0), (260, 80), [s(operation, 0)], color="#2e9d4a", font=30,
                   active=False),
            button("Off", "OFF", "center", (60, 0), (260, 80), [s(operation, 1)], color="#7f8c8d", font=30,
                   active=False)])
    fields = {"qyality": [p + "/Quality/Low", p + "/Quality/Medium", p + "/Quality/High"],
              "next": p + "/Quality/Right", "back": p + "/Quality/Left",
              "soundon": p + "/Sound/On", "soundoff": p + "/Sound/Off",
              "musicon": p + "/Music/On", "musicoff": p + "/Music/Off"}
    close = button("Close", "CLOSE", "bottom", (0, 80), (240, 80), [m("CloseSettings")], font=28)
    # The ghost of the best run: its On button turns it off and the Off button on.
    g = lambda on: call(p + "/Ghost", "SetGhost", on, "GhostSetting")  # noqa: E731
    ghost = obj("Ghost", [rect("center", (0, -195), (700, 80)),
                          comp("GhostSetting", {"onButton": p + "/Ghost/On", "offButton": p + "/Ghost/Off"})], [
        label("Caption", "GHOST", "left", (-20, 0), (200, 90), 28),
        button("On", "ON", "center", (60, 0), (260, 80), [g(0)], color="#2e9d4a", font=30, active=False),
        button("Off", "OFF", "center", (60, 0), (260, 80), [g(1)], color="#7f8c8d", font=30, active=False)])
    return obj("Settings", [stretch(), image(SHADE), comp("Settings", fields)],
               [label("Title", "SETTINGS", "top", (0, -70), (900, 80), 50), quality,
                switch("Sound", "SOUND", 0, "SetSound"), switch("Music", "MUSIC", -110, "SetMusic"), ghost, close],
               active=False)


def achievements_panel():
    p = C + "/Achievements"
    rows, fields_rows = [], [{"claimButton": None, "claimedImage": None, "tick": None, "reward": 0}]
    for k, (n, caption, reward) in enumerate(ACHIEVEMENTS):
        r = "Row%d" % n
        rows.append(obj(r, [rect("top", (0, -170 - 78 * k), (900, 68)), image("#1c2833f2", raycast=False)], [
            label("Caption", caption, "left", (240, 0), (460, 68), 24, alignment=MIDDLE_LEFT),
            label("Reward", "+%d" % reward, "right", (-330, 0), (160, 68), 24, "#ffd23f"),
            obj("Tick", [rect("left", (-30, 0), (40, 40)), image("#2e9d4a", raycast=False)], active=False),
            button("Claim", "CLAIM", "right", (-110, 0), (180, 54), [call(p, "ClaimAchievement", n,
                                                                           "AchievementsManager")],
                   color="#f0a020", font=24, active=False),
            label("Claimed", "CLAIMED", "right", (-110, 0), (180, 54), 22, "#9e9e9e", active=False)]))
        fields_rows.append({"claimButton": "%s/%s/Claim" % (p, r), "claimedImage": "%s/%s/Claimed" % (p, r),
                            "tick": "%s/%s/Tick" % (p, r), "reward": reward})
    fields = {"achievements": fields_rows, "notification": C + "/Main/Achievements/Badge"}
    close = button("Close", "CLOSE", "bottom", (0, 60), (240, 70), [m("CloseAchievements")], font=28)
    return obj("Achievements", [stretch(), image(SHADE), comp("AchievementsManager", fields)],
               [label("Title", "ACHIEVEMENTS", "top", (0, -70), (900, 80), 50)] + rows + [close], active=False)


def daily_panel():
    p = C + "/Daily"
    days = []
    for d in range(7):
        # Seven tiles that keep a margin from the edges of the narrowest canvas (4:3, 1108 wide).
        days.append(obj("Day%d" % (d + 1), [rect("center", (-426 + 142 * d, 40), (128, 170)),
                                             image("#1c2833f2", raycast=False)], [
            obj("Highlight", [stretch(-6), image("#ffd23f", raycast=False)], active=False),
            obj("Card", [stretch(4), image("#1c2833", raycast=False)]),
            label("Text", "DAY %d" % (d + 1), "top", (0, -30), (128, 40), 22),
            label("Prize", str(DAILY_PRIZES[d]), "center", (0, -20), (128, 50), 26, "#ffd23f")]))
    fields = {"dayTexts": ["%s/Day%d/Text" % (p, d + 1) for d in range(7)],
              "dayHighlights": ["%s/Day%d/Highlight" % (p, d + 1) for d in range(7)],
              "claimButton": p + "/Claim", "statusText": p + "/Status",
              "availableBadge": C + "/Main/Daily/Badge"}
    # The daily-prize reminder's behaviour stands beside the prize it would be about (it schedules nothing).
    return obj("Daily", [stretch(), image(SHADE), comp("DailyRewards", fields), comp("DailyRewardReminderCaller")], [
        label("Title", "DAILY PRIZE", "top", (0, -70), (900, 80), 50)] + days + [
        label("Status", "", at=(0, -100), size=(900, 50), font=26),
        # Above the ad banner's strip along the bottom.
        button("Claim", "CLAIM", "bottom", (-150, 140), (240, 80), [call(p, "ClaimPrize", component="DailyRewards")],
               color="#2e9d4a", font=30, active=False),
        button("Close", "CLOSE", "bottom", (150, 140), (240, 80), [call(p, "Close", component="DailyRewards")],
               font=28)], active=False)


def privacy_panel():
    lines = "Your progress stays on this computer. Read the policy for what the game keeps and sends."
    return panel("Privacy", "PRIVACY POLICY", [
        obj("Text", [rect("center", (0, 60), (1000, 160)), text(lines, 26)]),
        button("Read", "READ THE POLICY", "center", (-180, -110), (320, 80), [m("privacypolicybtn")],
               color="#3a3a3a", font=24),
        button("Accept", "ACCEPT", "center", (180, -110), (320, 80), [m("privacypolicyaccept")], color="#2e9d4a",
               font=30)], active=False, colour="#101820f8")


def exit_panel():
    return obj("ExitConfirm", [stretch(), image("#000000a0")], [
        obj("Box", [rect("center", (0, 0), (600, 260)), image("#1c2833f2")], [
            label("Text", "QUIT THE GAME?", at=(0, 60), size=(560, 70), font=38)]),
        button("Yes", "QUIT", "center", (-130, -60), (220, 80), [m("EXIT")], color="#c0392b", font=30),
        button("No", "STAY", "center", (130, -60), (220, 80), [m("CancelExit")], color="#2e9d4a", font=30)],
        active=False)


# ---- the scene ---------------------------------------------------------------------------------------

def stage():
    """The showroom's 3D stage: a podium and the display models on a turntable the pointer can turn."""
    podium = obj("Podium", [comp("MeshRenderer", {"mesh": 2, "material": "Finish"})], position=(0, -0.2, 0),
                 scale=(6, 0.4, 6))
    ground = obj("Ground", [comp("MeshRenderer", {"mesh": 4, "material": "Grass"})], position=(0, -1, 0),
                 scale=(200, 1, 200))
    models = obj("Models", children=[display_model(i) for i in range(VEHICLES)], position=(0, 0.45, 0),
                 rotation=(0, 150, 0))
    turntable = obj("Turntable", rotation=(0, 150, 0))
    # A ring of light turning slowly round the podium's foot.
    halo = obj("Halo", [comp("rotator_Circle", {"speed": 1})], [
        obj("Arc%d" % k, [comp("MeshRenderer", {"mesh": 0, "color": "#ffd23f"})],
            position=(3.6 * math.sin(math.radians(45 * k)), 3.6 * math.cos(math.radians(45 * k)), 0),
            rotation=(0, 0, -45 * k), scale=(1.2, 0.12, 0.05)) for k in range(8)],
        position=(0, -0.15, 0), rotation=(90, 0, 0))
    return obj("Stage", [comp("CarSelectionRotation", {"MonsterObj": "Stage/Models", "targetcamera":
                                                       "Stage/Turntable", "speed": 20}),
                         # The billboards behind the podium show the ad network's custom native ad, its text
                         # written on the ground.
                         comp("AdsController", {"GroundTextMaterial": "Finish", "ErrorTextMaterial": "Finish"})],
               [ground, podium, halo, turntable, models, toy_car()] + billboards())


def toy_car():
    """A toy car on the grass left of the podium, driven with W, S, A and D (no physics: it slides)."""
    t = "Stage/Toy"
    wheels = []
    for k, (x, z) in enumerate([(-0.35, 0.45), (0.35, 0.45), (-0.35, -0.45), (0.35, -0.45)]):
        wheels.append(obj("Wheel%d" % k, [comp("MeshRenderer", {"mesh": 3, "color": "#1b1b1b"}),
                                          # Fits the toy's wheel collider to the wheel it sits on.
                                          comp("WheelPositionReseter", {"wheelCollider": "%s/Collider%d" % (t, k)})],
                          position=(x, 0.15, z), scale=(0.14, 0.3, 0.3)))
    colliders = [obj("Collider%d" % k, [comp("WheelCollider", {"radius": 0.15, "suspensionDistance": 0.1})])
                 for k in range(4)]
    body = obj("Body", [comp("MeshRenderer", {"mesh": 0, "color": "#f0a020"})], position=(0, 0.35, 0),
               scale=(0.8, 0.3, 1.3))
    # A kinematic body carries its wheel colliders; the behaviour moves it by its transform.
    return obj("Toy", [comp("Rigidbody", {"isKinematic": True, "useGravity": False}), comp("CarMovement", {"Speed": 4, "AccelarationThrust": 0.1, "SteerLimitRight": 15,
                                            "Wheels": ["%s/Wheel%d" % (t, k) for k in range(4)], "Body": t + "/Body"})],
               [body] + wheels + colliders, position=(-4.5, -0.5, -1.5), rotation=(0, 30, 0))


def billboards():
    boards = []
    for k in range(6):
        a = math.radians(-75 + 30 * k)
        # Until an ad's pictures arrive they show the game's own stripes.
        boards.append(obj("Billboard%d" % (k + 1), [comp("MeshRenderer", {"mesh": 0, "material": "BannerBlue"})],
                          position=(17 * math.sin(a), 2.2, 17 * math.cos(a)), rotation=(0, math.degrees(a), 0),
                          scale=(4, 2.2, 0.15)))
    return boards


def menu_fields():
    return {
        "mainPanel": C + "/Main", "modePanel": C + "/Mode", "vehicleSelectionPanel": C + "/Showroom",
        "Levelselection": C + "/Levels", "kidsLevelSelection": C + "/KidsLevels", "Loading": C + "/Loading",
        "settingsPanel": C + "/Settings", "dailyrewardp": C + "/Daily", "privacypolicy": C + "/Privacy",
        "mainMenuTutorialPannel": C + "/Main/Tutorial", "vehicleSelectionTutorialPannel": C + "/Showroom/Tutorial",
        "modeSelectionTutorialPannel": C + "/Mode/Tutorial", "tapToClaim": C + "/TapToClaim",
        "blocker": C + "/Blocker", "coinsText": C + "/Main/CoinBar/Coins",
        "achievementsPanel": C + "/Achievements", "exitConfirmPanel": C + "/ExitConfirm",
        "privacyPolicyUrl": PRIVACY_URL, "moreGamesUrl": MORE_GAMES_URL,
    }


def menu_scene():
    camera = obj("Main Camera", [comp("Camera", {"fieldOfView": 50, "backgroundColor": "#4a78b5"}),
                                 comp("AudioListener"),
                                 comp("RotateCam", {"target": "Stage/Models", "distance": 9, "xSpeed": 4,
                                                    "ySpeed": 14, "distMinLimit": 5, "distMaxLimit": 14})],
                 position=(0, 2.5, -8.5), rotation=(12, 0, 0))
    light = obj("Light", [comp("Light", {"intensity": 1.2, "ambient": 0.45})], rotation=(45, 30, 0))
    blocker = obj("Blocker", [stretch(), image("#00000090")], active=False)
    tap = button("TapToClaim", "TAP TO CLAIM YOUR DAILY PRIZE", "center", (0, 0), (640, 120), [m("TapToClaim")],
                 color="#f0a020", font=32, active=False)
    loading = obj("Loading", [stretch(), image("#000000")],
                  [label("Text", "LOADING...", at=(0, -40), size=(600, 80), font=40)], active=False)
    canvas = obj(C, [comp("Canvas")], [
        main_panel(), mode_panel(), showroom_panel(),
        level_panel("Levels", "CHOOSE A LEVEL", C + "/Mode"),
        level_panel("KidsLevels", "KIDS: CHOOSE A LEVEL", C + "/Mode", kids=True),
        settings_panel(), achievements_panel(), daily_panel(), *promo.overlays(C), promo.more_apps_panel(C),
        blocker, tap, privacy_panel(), exit_panel(),
        ads.store_panel(C), loading])
    # The rating prompt's switches, fetched from the maker's server each time the menu opens.
    rating = obj("RatingPrompt", [comp("Rating", {"serverUrl": RATING_URL}),
                                  comp("GetSplashLink", {"mainServerUrl": SPLASH_URL}),
                                  comp("CheckRating", {"incentiveRating": C + "/Main/IncentiveRating"})])
    return document([obj(MENU, [comp(MENU, menu_fields())]), rating, camera, light, stage(),
                     promo.promotion_root(C, True), canvas])
