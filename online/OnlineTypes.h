#pragma once
// The records client's behaviours: the client itself and where the player sees the boards.

namespace game {
void registerOnlineTypes();
}
