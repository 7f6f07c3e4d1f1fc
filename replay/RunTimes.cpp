/*
 * Shows run times and the ghost switch in the menus and panels. The texts are filled in when their
 * object is enabled, from RunRecorder's last finished run or the stored best times, so a later
 * change appears only on the next enable or an explicit Refresh.
 */
#include "replay/RunTimes.h"

#include "data/PlayerPrefsHandler.h"
#include "data/RunSession.h"
#include "engine/reflect/TypeBuilder.h"
#include "engine/storage/PlayerPrefs.h"
#include "replay/BestTimes.h"
#include "replay/GhostVehicle.h"
#include "replay/RunRecorder.h"

namespace game {

void RunTimeDisplay::reflect(engine::TypeBuilder<RunTimeDisplay>& b) {
    b.field("timeText", &RunTimeDisplay::timeText)
        .field("bestText", &RunTimeDisplay::bestText)
        .field("newBestMark", &RunTimeDisplay::newBestMark);
}

void RunTimeDisplay::onEnable() {
    const auto& run = RunRecorder::lastFinished.get();
    if (newBestMark) newBestMark->setActive(run && run->newBest);
    if (!run) {
        if (timeText) timeText->setText("-");
        if (bestText) bestText->setText("-");
        return;
    }
    if (timeText) timeText->setText(best::format(run->milliseconds));
    // A run of 61500 ms against a best of 62000 shows 61500; one of 63000 shows 62000. Without an
    // earlier best the run's own time stands in, even if it was not kept.
    const bool faster = run->newBest || !run->previousBest;
    if (bestText) bestText->setText(best::format(faster ? run->milliseconds : *run->previousBest));
}

void LevelBestTimes::reflect(engine::TypeBuilder<LevelBestTimes>& b) {
    b.field("bestTexts", &LevelBestTimes::bestTexts)
        .field("prefix", &LevelBestTimes::prefix)
        .op("Refresh", &LevelBestTimes::Refresh);
}

void LevelBestTimes::onEnable() { Refresh(); }

void LevelBestTimes::Refresh() {
    const int unlocked = PlayerPrefsHandler::UnlockedLevel();
    const int vehicle = runSessions().chosenVehicle();  // the showroom's pick, before it is stored
    for (int level = 0; level < static_cast<int>(bestTexts.size()); ++level) {
        engine::ui::Text* text = bestTexts[level].get();
        if (!text) continue;
        // Levels count from zero: with 3 unlocked, indexes 0 to 2 are looked up. A locked level,
        // or one without a time, gets an empty text.
        const auto ms = level < unlocked ? best::milliseconds(level, vehicle) : std::nullopt;
        text->setText(ms ? prefix + best::format(*ms) : "");
    }
}

void GhostSetting::reflect(engine::TypeBuilder<GhostSetting>& b) {
    b.field("onButton", &GhostSetting::onButton)
        .field("offButton", &GhostSetting::offButton)
        .op("SetGhost", &GhostSetting::SetGhost);
}

void GhostSetting::onEnable() { show(); }

void GhostSetting::SetGhost(int on) {
    engine::PlayerPrefs::setInt(GhostVehicle::kSettingKey, on != 0 ? 1 : 0);
    show();
}

void GhostSetting::show() {
    // Read back from the setting, so the buttons show what is stored.
    const bool on = GhostVehicle::enabledBySetting();
    if (onButton) onButton->setActive(on);
    if (offButton) offButton->setActive(!on);
}

}  // namespace game
