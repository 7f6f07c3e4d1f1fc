/*
 * Decides when the analytics client starts: on iPhone the tracking permission is requested first
 * and each of the four possible answers initialises the client, on other platforms it is
 * initialised directly.
 */
#include "services/IDFAConsentStatusController.h"

#include "engine/base/Application.h"
#include "engine/frame/Engine.h"

namespace game {

// GameAnalyticsController inherits this method unchanged, so it starts the client the same way on
// its own first frame.
void IDFAConsentStatusController::start() {
    if (engine::Engine::current().application().platform() == engine::Platform::IPhone)
        platform::AnalyticsClient::requestTrackingAuthorization(*this, *this);
    else
        platform::AnalyticsClient::initialize();
}

// The answer does not change what is reported; it only lets the client start.
void IDFAConsentStatusController::GameAnalyticsATTListenerNotDetermined() { platform::AnalyticsClient::initialize(); }
void IDFAConsentStatusController::GameAnalyticsATTListenerRestricted() { platform::AnalyticsClient::initialize(); }
void IDFAConsentStatusController::GameAnalyticsATTListenerDenied() { platform::AnalyticsClient::initialize(); }
void IDFAConsentStatusController::GameAnalyticsATTListenerAuthorized() { platform::AnalyticsClient::initialize(); }

}  // namespace game
