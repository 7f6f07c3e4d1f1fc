#pragma once
// The replay subsystem's behaviours: the run recorder, the ghost and the run-time displays.

namespace game {
void registerReplayTypes();
}
