#pragma once
// The richer generated clips a game needs without sound files: a looping engine note (harmonics and
// noise on one base pitch, played faster or slower by the source's pitch), tyre screech, wind, an impact
// thump and a music loop of chords. Each loops without a click where it is meant to loop.

#include <memory>
#include <string>

#include <nlohmann/json_fwd.hpp>

namespace engine {

class AudioClip;

// The generators of a clip document beyond tone, noise, sweep and silence: "engine", "screech", "wind",
// "impact", "chords". nullptr with `error` set for a bad field; nullptr with `error` empty for a kind
// that is none of these.
[[nodiscard]] std::shared_ptr<AudioClip> synthesizeClip(const std::string& kind, std::string name,
                                                        const nlohmann::json& doc, float seconds, float amplitude,
                                                        int rate, std::string& error);

}  // namespace engine
