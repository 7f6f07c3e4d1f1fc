#pragma once
// What a rewarded video pays into that lives above the ledger: the run's coins (the doubled level
// reward), the run controller (the next level) and the rewarded-video store. Those layers implement these; the ledger
// and the run's store button find them in the open scenes, so no include runs upward.

namespace game {

class LevelRewardTarget {
public:
    virtual void TwoxRewardCallBack() = 0;

protected:
    ~LevelRewardTarget() = default;
};

class NextLevelTarget {
public:
    virtual void Next() = 0;

protected:
    ~NextLevelTarget() = default;
};

class VideoStoreTarget {
public:
    virtual void OpenWatchVideoStore() = 0;
    virtual void WatchVideoSuccess(int slot) = 0;

protected:
    ~VideoStoreTarget() = default;
};

}  // namespace game
