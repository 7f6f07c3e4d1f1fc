#pragma once
// The nitro's hiss: the sound on the scene object named "NosSound", started by the nitro button and by a
// kids-mode pickup that fires the nitro by itself.

namespace game {

// Plays the AudioSource of the first active object named "NosSound"; nothing when the scene has none.
void playNosSound();

}  // namespace game
