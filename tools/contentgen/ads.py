"""The ad layer's content: the process-wide ledger, dispatcher and network adapters of the launch scene, the
rewarded-video store panel of the menu and the gameplay scene, and the ad-loading overlay of the pause panel.
"""

from docs import button, call, comp, image, label, obj, rect, stretch, text

# Google's public sample identifiers: the simulated SDKs accept any, a release build sets its own.
ADMOB_APP_ID = "ca-app-pub-3940256099942544~3347511713"
ADMOB_UNITS = {
    "_bannerID": "ca-app-pub-3940256099942544/6300978111",
    "_interstitialID": "ca-app-pub-3940256099942544/1033173712",
    "_rewarded_id": "ca-app-pub-3940256099942544/5224354917",
    "_rewardedInterstitialID": "ca-app-pub-3940256099942544/5354046379",
}
U_GAME_ID = "4581753"

# Reward identifiers of the ledger that the content asks for.
DOUBLE_REWARD = 7
NEXT_LEVEL = 8
STORE_SLOT = 0
PLUS_500 = 6
PLUS_1000 = 9999
# The ledger's table pays nothing for 4; the showroom's WatchVideoUnlock hears the payout and unlocks the car.
VEHICLE_UNLOCK = 4

# The store's slots: (videos, coins, reward identifier its button passes). Only slot 0 counts videos (the
# ledger hands identifier 0 back to the store); the others pay their identifier's reward at once.
STORE_SLOTS = [(3, 2500, STORE_SLOT), (1, 500, PLUS_500), (1, 1000, PLUS_1000)]


# At most one interstitial in three minutes of play, here and in the shipped server configuration.
INTERSTITIAL_SECONDS = 180


def process_wide():
    """Stand in the launch scene and survive every load. The dispatcher comes before AdMob, which reads its
    banner size and position as it wakes; the server configuration (when it comes) overwrites the flags."""
    return [
        obj("Ledger", [comp("Data_Container", {"dontDestroyOnLoad": True})]),
        obj("Ads", [comp("ShowAdsController", {
            "dontDestroyOnLoad": True, "showInterstitialAdsFlag": True, "showRewardedInterstitialAdsFlag": True,
            "showRewardedAdsFlag": True, "showBannerAdsFlag": True, "showCustomNativeAdsFlag": False,
            "showAdmonNativeAdsFlag": False, "interstitialAdDelayTime": INTERSTITIAL_SECONDS, "rewardedAdDelayTime": 30,
            "adNetworksPriority": "AU", "_bannerSize": 0, "_bannerPosition": 1})]),
        obj("AdMob", [comp("AdmobAdsController", dict({"dontDestroyOnLoad": True, "_appId": ADMOB_APP_ID},
                                                      **ADMOB_UNITS))]),
        obj("UNetwork", [comp("UNetworkAdsController", {"dontDestroyOnLoad": True, "gameId": U_GAME_ID,
                                                        "testMode": True})]),
    ]


def ad_loading_overlay():
    """A badge at the foot of a panel for 0.3 s of real time the first time it shows, while the videos it
    offers are asked for; it takes no touch and hides nothing of the panel."""
    return obj("AdLoading", [rect("bottom", (0, 34), (420, 52)), image("#000000c0", raycast=False),
                             comp("DestroyAdsLoadPannel")],
               [label("Text", "AD LOADING...", size=(420, 52), font=24)])


def video_button(name, caption, at, size, reward, holder, color="#7b3fe4", font=24, active=True):
    """A button whose click asks for a rewarded video that pays `reward` (the holder carries an AdCaller)."""
    return button(name, caption, "center", at, size, [call(holder, "ShowRewardedAdWithNo", reward, "AdCaller")],
                  color=color, font=font, active=active)


def store_panel(canvas):
    """The video store: `canvas`/Store carries the store; its inner panel holds the slots."""
    path = canvas + "/Store"
    inner = path + "/Inner"
    slots = []
    for k, (videos, coins, reward) in enumerate(STORE_SLOTS):
        y = 130 - 130 * k
        row = inner + "/Slot%d" % k
        kids = [
            label("Reward", "", "center", (-120, 22), (360, 50), 30, "#ffd23f"),
            label("Caption", "VIDEOS", "center", (-230, -24), (140, 40), 20),
            label("Videos", "", "center", (-60 if k == 0 else -120, -24), (60, 40), 22),
            button("Watch", "WATCH", "right", (-110, 0), (180, 70),
                   [call(path, "btnGOSound", component="SoundManagerAdsCaller"),
                    call(path, "WatchVideoBtnClicked", reward, "WatchVideoStore")], color="#7b3fe4", font=26),
        ]
        if k == 0:  # the videos watched towards the slot, of those it needs
            kids += [label("Watched", "0", "center", (-140, -24), (60, 40), 22, "#36c5f0"),
                     label("Of", "/", "center", (-100, -24), (30, 40), 22)]
        slots.append(obj("Slot%d" % k, [rect("center", (0, y), (760, 110)), image("#1c2833f2")], kids))
    coins = obj("CoinBar", [rect("top-right", (-170, -50), (300, 64)), image("#10182099", raycast=False)],
                [label("Caption", "COINS", "left", (50, 0), (100, 64), 20, "#ffd23f"),
                 obj("Coins", [rect("right", (-90, 0), (180, 64)), text("0", 32, "#ffd23f"),
                               comp("CoinsUpdater", {"coinsText": inner + "/CoinBar/Coins"})])])
    back = button("Back", "BACK", "bottom-left", (110, 60), (180, 70),
                  [call(path, "btnClickSound", component="SoundManagerAdsCaller"),
                   call(path, "BackButtonClick", component="WatchVideoStore")], color="#3a3a3a", font=24)
    inner_panel = obj("Inner", [stretch(), image("#101820f2")],
                      [label("Title", "FREE COINS", "top", (0, -70), (900, 80), 50), coins] + slots + [back],
                      active=False)
    error = obj("Error", [stretch(), image("#000000a0")], [
        obj("Box", [rect("center", (0, 0), (620, 240)), image("#1c2833f2")],
            [label("Text", "NO INTERNET CONNECTION", at=(0, 50), size=(580, 60), font=32)]),
        button("Ok", "OK", "center", (0, -60), (200, 70), [call(path + "/Error", "SetActive", False)], font=26)],
        active=False)
    fields = {
        "numberOfvideo": [v for v, _, _ in STORE_SLOTS],
        "watchVideoReward": [c for _, c, _ in STORE_SLOTS],
        "watchedVideosCountText": [inner + "/Slot0/Watched"],
        "TotalWatchVideoText": [inner + "/Slot%d/Videos" % k for k in range(len(STORE_SLOTS))],
        "rewardTextWatchVideo": [inner + "/Slot%d/Reward" % k for k in range(len(STORE_SLOTS))],
        "storeInnerPanel": inner, "erroPanel": path + "/Error",
    }
    # Its buttons' own sounds: a click, and a brighter one for a video.
    sounds = comp("SoundManagerAdsCaller", {"btnSoundSource": path, "btnSoundClip": "ButtonClick",
                                            "btnSoundClip2": "StarPickup"})
    return obj("Store", [stretch(), comp("WatchVideoStore", fields), comp("AudioSource", {"playOnAwake": False}),
                         sounds], [inner_panel, error])
