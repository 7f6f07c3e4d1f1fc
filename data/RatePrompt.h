#pragma once
// When the game may ask the player for a rating: the completion panel's RATE US and the menu's ENJOYING
// STUNTS? card share this. At most once a session, never again once the player rated or declined (either
// card, one stored key), and not before the player has finished a few levels: a new player is not asked.

namespace game::ratePrompt {

// Stored 1 once the player rated or declined, on either card.
inline constexpr const char* kAnsweredKey = "RateDone";
inline constexpr int kLevelsBeforeAsking = 3;

[[nodiscard]] bool mayAsk();
// A card was put up: no other this session.
void asked();
// The player rated or declined.
void answered();

}  // namespace game::ratePrompt
