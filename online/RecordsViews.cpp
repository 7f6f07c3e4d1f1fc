/*
 * Fills the record and rank labels from the boards the records client has heard, and stores whose
 * run the ghost follows. LevelRecords and RunRecordDisplay both keep the client's count of board
 * answers in heard_ and refill when that count moves, so most frames cost a comparison.
 * RunRecordDisplay also asks for its board again on a timer after a new best, until the board
 * shows a time as good as the run. GhostChoice writes the preference and, on a switch to the
 * record, refreshes the boards of the unlocked levels.
 */
#include "online/RecordsViews.h"

#include "data/PlayerPrefsHandler.h"
#include "engine/frame/Time.h"
#include "engine/reflect/TypeBuilder.h"
#include "engine/storage/PlayerPrefs.h"
#include "online/RecordsClient.h"
#include "replay/BestTimes.h"
#include "replay/GhostVehicle.h"
#include "replay/RunRecorder.h"

namespace game {

// A board without a record gives "WR -" even if it carries a rank; a record without a rank leaves
// out the "#" part.
std::string recordLine(const BoardView& view) {
    if (!view.recordMs) return "WR -";
    std::string line = "WR " + best::format(*view.recordMs);
    if (view.rank) line += "  #" + std::to_string(*view.rank);
    return line;
}

void LevelRecords::reflect(engine::TypeBuilder<LevelRecords>& b) { b.field("recordTexts", &LevelRecords::recordTexts); }

void LevelRecords::onEnable() {
    heard_ = -1;
    fill();
}

void LevelRecords::update() {
    RecordsClient* client = RecordsClient::Instance();
    // Boards are kept by level and vehicle, so a change of vehicle needs new lines even when no
    // answer has arrived.
    if (client && (client->boardsHeard() != heard_ || PlayerPrefsHandler::CurrentVehicle() != vehicle_)) fill();
}

void LevelRecords::fill() {
    RecordsClient* client = RecordsClient::Instance();
    const int unlocked = PlayerPrefsHandler::UnlockedLevel();
    vehicle_ = PlayerPrefsHandler::CurrentVehicle();
    // Noted before the boards are asked for below, so an answer counted after this still differs
    // from heard_ and brings another fill.
    heard_ = client ? client->boardsHeard() : 0;
    for (int level = 0; level < static_cast<int>(recordTexts.size()); ++level) {
        engine::ui::Text* text = recordTexts[level].get();
        // An unset label is skipped without shifting the others, as the index in recordTexts is
        // the level number.
        if (!text) continue;
        // Locked levels send no request: with 3 levels unlocked, levels 0, 1 and 2 are asked for
        // and the rest stay blank.
        const BoardView* view =
            client && client->online() && level < unlocked ? client->board(level, vehicle_) : nullptr;
        text->setText(view ? recordLine(*view) : "");
    }
}

void RunRecordDisplay::reflect(engine::TypeBuilder<RunRecordDisplay>& b) {
    b.field("rankText", &RunRecordDisplay::rankText)
        .field("recordText", &RunRecordDisplay::recordText)
        .field("refreshSeconds", &RunRecordDisplay::refreshSeconds);
}

void RunRecordDisplay::onEnable() {
    heard_ = -1;
    const auto& run = RunRecorder::lastFinished.get();
    RecordsClient* client = RecordsClient::Instance();
    if (run && client && client->online()) {
        client->refreshBoard(run->level, run->vehicle);
        // A new best is proven by the server within a moment of being sent: look again until it shows.
        refreshesLeft_ = run->newBest ? 8 : 0;
        // With the default 1.5 seconds and 8 refreshes, the asking ends about 12 seconds after the
        // panel opens if the run does not show up.
        nextRefresh_ = engine::Time::unscaledTime() + refreshSeconds;
    }
    fill();
}

void RunRecordDisplay::update() {
    RecordsClient* client = RecordsClient::Instance();
    const auto& run = RunRecorder::lastFinished.get();
    if (!client || !run) return;
    if (client->boardsHeard() != heard_) fill();
    if (refreshesLeft_ > 0 && engine::Time::unscaledTime() >= nextRefresh_) {
        const BoardView* view = client->board(run->level, run->vehicle);
        // The board may hold an even quicker time of the player, hence <=. For a run of 38100 ms,
        // a board at 38900 is still the old one and is asked for again; 38100 or 37500 ends the
        // asking.
        if (view && view->yourMs && *view->yourMs <= run->milliseconds) {
            refreshesLeft_ = 0;  // the run is on the board
        } else {
            --refreshesLeft_;
            client->refreshBoard(run->level, run->vehicle);
            nextRefresh_ = engine::Time::unscaledTime() + refreshSeconds;
        }
    }
}

void RunRecordDisplay::fill() {
    RecordsClient* client = RecordsClient::Instance();
    const auto& run = RunRecorder::lastFinished.get();
    heard_ = client ? client->boardsHeard() : 0;
    const BoardView* view = run && client && client->online() ? client->board(run->level, run->vehicle) : nullptr;
    std::string rank, record;
    if (view) {
        rank = view->rank ? "RANK #" + std::to_string(*view->rank) + " OF " + std::to_string(view->players)
                          : (client->runsWaiting() > 0 ? "RANK: SENDING..." : "RANK -");
        record = view->recordMs ? "RECORD " + best::format(*view->recordMs) + "  " + view->recordHolder : "RECORD -";
    } else if (client && client->online()) {
        // Online, but no answer for this board yet: "RANK ..." says it is being asked for, while a
        // queued run is shown as being sent. The record label stays empty.
        rank = client->runsWaiting() > 0 ? "RANK: SENDING..." : "RANK ...";
    }
    if (rankText) rankText->setText(rank);
    if (recordText) recordText->setText(record);
}

void GhostChoice::reflect(engine::TypeBuilder<GhostChoice>& b) {
    b.field("label", &GhostChoice::label).op("Switch", &GhostChoice::Switch);
}

void GhostChoice::onEnable() {
    RecordsClient* client = RecordsClient::Instance();
    if (!client || !client->online()) {
        gameObject().setActive(false);  // only a game with a records server has a record to race
        return;
    }
    show();
}

void GhostChoice::Switch() {
    // The choice before the click. A key that was never stored reads as 0, the player's own best.
    const bool record = engine::PlayerPrefs::getInt(GhostVehicle::kGhostOfKey, 0) == 1;
    engine::PlayerPrefs::setInt(GhostVehicle::kGhostOfKey, record ? 0 : 1);
    show();
    // The record runs of the boards already heard are fetched as they are asked for again.
    if (!record) {
        // Reached when the old choice was the player's best, so the ghost has just been switched
        // to the record.
        if (RecordsClient* client = RecordsClient::Instance()) {
            const int vehicle = PlayerPrefsHandler::CurrentVehicle();
            for (int level = 0; level < PlayerPrefsHandler::UnlockedLevel(); ++level)
                client->refreshBoard(level, vehicle);
        }
    }
}

void GhostChoice::show() {
    const bool record = engine::PlayerPrefs::getInt(GhostVehicle::kGhostOfKey, 0) == 1;
    if (label) label->setText(record ? "GHOST: RECORD" : "GHOST: YOUR BEST");
}

}  // namespace game
