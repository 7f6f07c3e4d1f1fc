#pragma once
// Starts the analytics client on its first frame: on the iPhone platform only after the player has answered
// the tracking-permission request (any answer starts it), elsewhere at once.

#include "engine/object/Behaviour.h"
#include "platform/analytics/AnalyticsClient.h"

namespace engine {
template <class T>
class TypeBuilder;
}

namespace game {

class IDFAConsentStatusController : public engine::Behaviour, public platform::TrackingAuthorizationListener {
public:
    static void reflect(engine::TypeBuilder<IDFAConsentStatusController>&) {}

    void GameAnalyticsATTListenerNotDetermined() override;
    void GameAnalyticsATTListenerRestricted() override;
    void GameAnalyticsATTListenerDenied() override;
    void GameAnalyticsATTListenerAuthorized() override;

protected:
    void start() override;
};

}  // namespace game
