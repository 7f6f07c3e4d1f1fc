"""Where the records client meets the player: the client in the launch scene, each level's record and the
player's rank in the level selection, the switch between racing the player's best and the record, and the
completion panel's rank and record. Empty (the switch hidden) without a records server."""

from docs import button, call, comp, label, obj


def client():
    """Kept across loads: sends the new bests, fetches the boards and the record holders' runs."""
    return obj("RecordsClient", [comp("RecordsClient", {"boardMaxAgeSeconds": 30})])


def level_record_label():
    """Under a level button: "WR 0:38.10  #3" for the chosen vehicle."""
    return label("Record", "", "bottom", (0, -14), (190, 22), 15, "#9fe2ff")


def level_records(panel, levels):
    return comp("LevelRecords", {"recordTexts": [panel + "/Grid/Level%d/Record" % i for i in range(levels)]})


def ghost_choice(panel):
    path = panel + "/GhostOf"
    b = button("GhostOf", "GHOST: YOUR BEST", "top-right", (-190, -60), (320, 56),
               [call(path, "Switch", component="GhostChoice")], color="#3a3a3a", font=22)
    b["components"].append(comp("GhostChoice", {"label": path + "/Label"}))
    return b


def complete_rows():
    """Under the panel's buttons: the player's rank on the board of the run's level and vehicle, and its record."""
    return [label("RecordsRank", "", at=(-230, -285), size=(420, 44), font=26, color="#9fe2ff"),
            label("RecordsRecord", "", at=(230, -285), size=(460, 44), font=26, color="#9fe2ff")]


def complete_display(panel):
    return comp("RunRecordDisplay", {"rankText": panel + "/RecordsRank", "recordText": panel + "/RecordsRecord"})
