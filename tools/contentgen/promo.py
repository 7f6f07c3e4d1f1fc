"""What the scenes download from the maker's server and show: the ad configuration's download in the launch
scene; in the menu and gameplay scenes the promotion registry with its two promotional lists, the cycling
icons, the larger promotional panel, the two house ads, the cross-promotion page with its more-apps list and
the AdMob native panels. Addresses starting with "{server}" are on the maker's server (docs/server.md).
"""

from docs import button, call, comp, image, label, obj, rect, stretch, MIDDLE_LEFT

SERVER = "{server}"
REGISTRY = "CustomCrossPromotionalReferenceContainer"
WHITE = "#ffffff"
SHADE = "#101820f0"

# The maker's games of the promotional lists, as the scenes know them before the server answers.
GAMES = [("Monster Truck Jump", "com.maker.monstertruck"), ("Bike Flip Arena", "com.maker.bikeflip"),
         ("Rally Canyon", "com.maker.rallycanyon"), ("Tow Truck Rescue", "com.maker.towtruck"),
         ("Drift Harbour", "com.maker.driftharbour")]
MORE_APPS_SLOTS = 5


def market(package):
    return "market://details?id=" + package


def config_download():
    """Launch scene: fetches the ad configuration once per run and survives every load."""
    return obj("AdConfiguration", [comp("ShowAdsFlag_ServerDownload", {
        "dontDestroyOnLoad": True, "serverUrlForLinks": SERVER + "/ads/config.json?time="})])


# ---- the registry and its data sources (a root object of the scene) ----------------------------------

def data_source(list_no, canvas):
    n = list_no + 1
    pictures = obj("Pictures", children=[obj("Game%d" % (i + 1), [image(WHITE, raycast=False)])
                                         for i in range(5)], active=False)
    fields = {
        "customPrmotionalListNo": list_no, "customCrossPromotionalReferenceContainer": "Promotion",
        "ServerUrlForLinks": SERVER + "/promo/links%d.json" % n,
        "ServerUrlForNameAndDescription": SERVER + "/promo/names%d.json" % n,
        "GameImagesURLs": [SERVER + "/promo/games/game%d.png" % (i + 1) for i in range(5)],
        "GameImageArray": ["Promotion/List%d/Pictures/Game%d" % (n, i + 1) for i in range(5)],
        "IconObject": None,
        "gameNames": [g for g, _ in GAMES[:4]], "gameDescriptions": ["", "", "", ""],
    }
    for i, (_, package) in enumerate(GAMES):
        fields["Game%dUrlWithoutInternet" % (i + 1)] = market(package)
    return obj("List%d" % n, [comp("JsonParsing", fields)], [pictures])


def promotion_root(canvas, more_apps=False):
    comps = [comp(REGISTRY, {
        "jsonParsersArray": ["Promotion/List1", "Promotion/List2"],
        "chartboostManagersArray": [canvas + "/HouseAd1", canvas + "/HouseAd2"],
        "customNativeAdvanceAdAutoLoader": canvas + "/PromoPanel",
        "showNativeChartboostScript": None}),
        # The holder of the promotion's addresses (they come with the configuration).
        comp("URLsListContainer")]
    if more_apps:
        m = canvas + "/MoreApps/Entry%d"
        comps.append(comp("MoreAppsHandler", {
            "configFileUrl": SERVER + "/promo/descriptor.json",
            "_moreAppsBtn": canvas + "/Main/PromoPage/MoreApps",
            "entries": [m % i for i in range(MORE_APPS_SLOTS)],
            "entryIcons": [(m + "/Icon") % i for i in range(MORE_APPS_SLOTS)],
            "entryNames": [(m + "/Name") % i for i in range(MORE_APPS_SLOTS)],
            "entryButtons": [(m + "/Get") % i for i in range(MORE_APPS_SLOTS)],
            "staticTitles": [g for g, _ in GAMES], "staticIds": [p for _, p in GAMES]}))
    return obj("Promotion", comps, [data_source(0, canvas), data_source(1, canvas)])


# ---- panels on a canvas -----------------------------------------------------------------------------

def cycling_icon(path, list_no, anchor, at):
    """The cycling promotional icon at `path` (its name is the last part): a tap opens the larger panel."""
    name = path.rsplit("/", 1)[1]
    games = [obj("Game%d" % (i + 1), [stretch(4), image(WHITE, raycast=False)], active=False) for i in range(5)]
    icon = obj("Icon", [stretch(), image("#1c2833"), comp("Button", {"onClick": [
        call(path, "CustomNativeIconClicked", component="CustomNativeAdAutoLoader")]})], games, active=False)
    cross = button("Cross", "X", "top-right", (-2, -2), (34, 34), [call(path, "SetActive", False)],
                   color="#000000b0", font=18, active=False)
    badge = label("Label", "AD", "top-left", (22, -14), (40, 24), 16, "#ffd23f", active=False)
    fields = {"customPrmotionalListNo": list_no, "GameImageArray": [path + "/Icon/Game%d" % (i + 1) for i in range(5)],
              "IconObject": path + "/Icon", "crossButton": path + "/Cross", "label": path + "/Label"}
    return obj(name, [rect(anchor, at, (240, 120)), comp("CustomNativeAdAutoLoader", fields)], [icon, cross, badge])


def larger_panel(canvas):
    path = canvas + "/PromoPanel"
    cards = []
    for i in range(4):
        cards.append(obj("Card%d" % (i + 1), [rect("center", (-450 + 300 * i, 20), (280, 330)), image("#1c2833f2")], [
            obj("Picture", [rect("top", (0, -75), (260, 130)), image(WHITE, raycast=False)], active=False),
            label("Name", GAMES[i][0], "center", (0, -10), (270, 40), 22, "#ffd23f"),
            label("Description", "", "center", (0, -55), (270, 40), 16),
            button("Play", "PLAY", "bottom", (0, 40), (200, 56),
                   [call(path, "ShowGameWithId", i, "CustomNativeAdvanceAdAutoLoader")], color="#2e9d4a", font=24)]))
    games = obj("Games", [stretch()], cards, active=False)
    trigger = obj("HouseAdTrigger", [comp("ShowNativeChartboost", {"customPrmotionalListNo": 0})], active=False)
    close = button("Close", "CLOSE", "bottom", (0, 60), (240, 70), [call(path, "SetActive", False)],
                   color="#3a3a3a", font=26)
    fields = {"GameImageArray": [path + "/Games/Card%d/Picture" % (i + 1) for i in range(4)],
              "GameNamesArray": [path + "/Games/Card%d/Name" % (i + 1) for i in range(4)],
              "GameDescriptionArray": [path + "/Games/Card%d/Description" % (i + 1) for i in range(4)],
              "IconObject": path + "/Games"}
    return obj("PromoPanel", [stretch(), image(SHADE), comp("CustomNativeAdvanceAdAutoLoader", fields)],
               [label("Title", "MORE GAMES FROM US", "top", (0, -70), (900, 80), 46), games, close, trigger],
               active=False)


def house_ad(canvas, n):
    path = "%s/HouseAd%d" % (canvas, n)
    panel = obj("Panel", [stretch(), image("#000000c0")], [
        obj("Picture", [rect("center", (0, 55), (800, 450)), image(WHITE)]),
        button("Play", "PLAY NOW", "center", (0, -220), (320, 64),
               [call(path, "GoToPlayStore", component="ChartboostManager")], color="#2e9d4a", font=30),
        button("Close", "X", "center", (380, 260), (60, 60),
               [call(path, "CloseChartBoost", component="ChartboostManager")], color="#000000c0", font=28)],
        active=False)
    return obj("HouseAd%d" % n, [stretch(), comp("ChartboostManager", {
        "customPrmotionalListNo": n - 1, "customCrossPromotionalReferenceContainer": "Promotion",
        "serverlink": SERVER + "/ads/housead.json",
        "ChartboostImageLink": SERVER + "/ads/housead1.png",
        "ChartboostSecondImageLink": SERVER + "/ads/housead2.png",
        "ChartboostImage": path + "/Panel/Picture", "ChartboostBg": path + "/Panel"})], [panel])


def promotion_page(canvas):
    """The cross-promotion card of the main panel: one of the maker's apps at random, cached on the device."""
    path = canvas + "/Main/PromoPage"
    return obj("PromoPage", [rect("right", (-170, -150), (260, 240)), image("#1c2833e6"),
                             comp("SelfCrossPromotionHandler", {
                                 "logOn": True, "configFileUrl": SERVER + "/promo/descriptor.json",
                                 "PromoImage": path + "/Icon", "PlayBtn": path + "/Play", "OkBtn": path + "/Get",
                                 "closeBtn": path + "/Close"})], [
        label("Title", "TRY OUR GAMES", "top", (0, -20), (250, 34), 20, "#ffd23f"),
        obj("Icon", [rect("center", (-60, 10), (110, 110)), image(WHITE, raycast=False)]),
        button("Play", "PLAY", "center", (65, 35), (110, 48), color="#2e9d4a", font=20),
        button("Get", "GET IT", "center", (65, -20), (110, 48), color="#2d6cdf", font=20),
        button("MoreApps", "MORE APPS", "bottom", (0, 28), (220, 40), [call(canvas + "/MoreApps", "SetActive", True)],
               color="#3a3a3a", font=18, active=False),
        button("Close", "X", "top-right", (-18, -18), (30, 30), [call(path, "SetActive", False)],
               color="#000000b0", font=16)])


def more_apps_panel(canvas):
    path = canvas + "/MoreApps"
    rows = []
    for i in range(MORE_APPS_SLOTS):
        rows.append(obj("Entry%d" % i, [rect("top", (0, -170 - 96 * i), (760, 86)), image("#1c2833f2")], [
            obj("Icon", [rect("left", (50, 0), (74, 74)), image(WHITE, raycast=False)]),
            label("Name", "", "left", (330, 0), (400, 60), 26, alignment=MIDDLE_LEFT),
            button("Get", "GET", "right", (-80, 0), (130, 56), color="#2e9d4a", font=22)], active=False))
    close = button("Close", "CLOSE", "bottom", (0, 60), (240, 70), [call(path, "SetActive", False)],
                   color="#3a3a3a", font=26)
    return obj("MoreApps", [stretch(), image(SHADE)],
               [label("Title", "MORE APPS", "top", (0, -70), (900, 80), 50)] + rows + [close], active=False)


def native_ad(path, anchor, at, wide=False):
    """An AdMob native ad card at `path` (hidden until an ad has been laid out) and its controller beside it:
    a tall card (260 x 270) or a wide one (620 x 150)."""
    name = path.rsplit("/", 1)[1]
    if wide:
        size = (620, 150)
        parts = [obj("MainImage", [rect("left", (85, 0), (150, 130)), image(WHITE, raycast=False)]),
                 label("Headline", "", "center", (90, 35), (400, 36), 22, "#101820"),
                 label("Body", "", "center", (90, 0), (400, 30), 16, "#303840"),
                 button("Install", "", "center", (90, -42), (200, 46), color="#2e9d4a", font=20)]
    else:
        size = (260, 270)
        parts = [obj("MainImage", [rect("top", (0, -70), (240, 120)), image(WHITE, raycast=False)]),
                 label("Headline", "", "center", (0, -10), (240, 32), 20, "#101820"),
                 label("Body", "", "center", (0, -48), (240, 40), 15, "#303840"),
                 button("Install", "", "bottom", (0, 30), (180, 44), color="#2e9d4a", font=20)]
    # The badge and the ad-choices mark stand over the ad's picture.
    card = obj(name, [rect(anchor, at, size), image("#f4f4f4")], parts + [
        label("Badge", "AD", "top-left", (24, -14), (40, 22), 16, "#f0a020"),
        obj("AdChoice", [rect("top-right", (-14, -14), (22, 22)), image("#36c5f0", raycast=False)])],
        active=False)
    controller = obj(name + "Controller", [comp("Native_AdsController", {
        "mainImage": path + "/MainImage", "headline": path + "/Headline", "installButton": path + "/Install",
        "text_btn": path + "/Install/Label", "adChoice": path + "/AdChoice", "mainBodyText": path + "/Body",
        "nativePanel": path})])
    return [card, controller]


def gameplay_promo(panel_path, list_no):
    """An end panel's promotion: shown by the dispatcher's custom-native flag, each time the panel shows."""
    holder = panel_path + "/Promo"
    return obj("Promo", [stretch(), comp("ShouldGamePlayNativeBeShown", {"customGamePlayNativePanel": holder + "/Panel"})],
               [obj("Panel", [stretch()], [cycling_icon(holder + "/Panel/PromoIcon", list_no, "top-right", (-150, -200))],
                    active=False)])


def overlays(canvas):
    """Full-screen panels above the scene's own: the larger panel, then the house ads over it."""
    return [larger_panel(canvas), house_ad(canvas, 1), house_ad(canvas, 2)]
