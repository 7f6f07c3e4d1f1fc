#pragma once
// Where the player meets the records: the level selection's record and the player's rank under each level
// (for the chosen vehicle), the completion panel's rank and record, and the switch between racing the
// player's own best and the record holder's run. Each fills its labels from the records client as the
// boards arrive; without a records server they stay empty (and the switch hidden).

#include <string>
#include <vector>

#include "engine/object/Behaviour.h"
#include "engine/object/GameObject.h"
#include "engine/object/Ref.h"
#include "engine/ui/Text.h"

namespace engine {
template <class T>
class TypeBuilder;
}

namespace game {

struct BoardView;

// "WR 0:38.10  #3": the record of the level with the vehicle, and the player's rank on that board.
[[nodiscard]] std::string recordLine(const BoardView& view);

// On a level selection panel: one label a level, in level order.
class LevelRecords : public engine::Behaviour {
public:
    std::vector<engine::Ref<engine::ui::Text>> recordTexts;

    static void reflect(engine::TypeBuilder<LevelRecords>& b);

protected:
    void onEnable() override;
    void update() override;

private:
    void fill();
    int heard_ = -1;
    int vehicle_ = -1;
};

// On the completion panel: "RANK #3 OF 12" and "RECORD 0:38.10 Driver 3FA2" for the run's level and vehicle,
// asked for again a few times while a new best is being proven.
class RunRecordDisplay : public engine::Behaviour {
public:
    engine::Ref<engine::ui::Text> rankText, recordText;
    float refreshSeconds = 1.5f;

    static void reflect(engine::TypeBuilder<RunRecordDisplay>& b);

protected:
    void onEnable() override;
    void update() override;

private:
    void fill();
    int heard_ = -1;
    float nextRefresh_ = 0;
    int refreshesLeft_ = 0;
};

// A button's label that says whose run the ghost follows, and its click that switches (stored as
// "GhostOf": 0 the player's best, 1 the record's).
class GhostChoice : public engine::Behaviour {
public:
    engine::Ref<engine::ui::Text> label;

    static void reflect(engine::TypeBuilder<GhostChoice>& b);
    void Switch();

protected:
    void onEnable() override;

private:
    void show();
};

}  // namespace game
