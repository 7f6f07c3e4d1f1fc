#pragma once
// The interstitial of an end-of-run panel, paced for the player: none after the tutorial's finish, none on
// the first failure of a level in a session (the player is learning it), otherwise a request to the
// dispatcher each time the panel shows, which its interval then limits.

#include <map>

#include "engine/frame/Statics.h"
#include "engine/object/Behaviour.h"

namespace engine {
template <class T>
class TypeBuilder;
}

namespace game {

class RunEndInterstitial : public engine::Behaviour {
public:
    bool failurePanel = false;  // on the failure panel; the completion panel's otherwise

    static void reflect(engine::TypeBuilder<RunEndInterstitial>& b);

protected:
    void onEnable() override;

private:
    static inline engine::Static<std::map<int, int>> failuresThisSession{};  // by level
};

}  // namespace game
