#pragma once

namespace game {
// Registers the ad dispatcher, the two network adapters and the ad trigger behaviours.
void registerAdsTypes();
}  // namespace game
