/*
 * Holds the literal keys under which PlayerPrefsHandler stores part of the player's progress. Each
 * text equals the name of its constant, but only the text reaches the store: changing it, spelling
 * included, leaves values already saved under the old key unread.
 */
#pragma once
// Stored-setting key names shared by the progress store.

namespace game {

struct GameConstants {
    static constexpr const char* playerName = "playerName";
    static constexpr const char* playerContryName = "playerContryName";
    static constexpr const char* playerAge = "playerAge";
    static constexpr const char* totalAIKills = "totalAIKills";
    static constexpr const char* totalTankKills = "totalTankKills";
    static constexpr const char* totalWins = "totalWins";
    static constexpr const char* totalKnockOuts = "totalKnockOuts";
    static constexpr const char* totalPlansKills = "totalPlansKills";
    static constexpr const char* airStrikeAttacksRemaining = "airStrikeAttacksRemaining";
    // Holds a flag, not text: SemiAutoCameraMode stores it as 0 or 1.
    static constexpr const char* thirdPersonCameraModeString = "thirdPersonCameraModeString";
    static constexpr const char* currentSelectedLevelBegSin = "currentSelectedLevelBegSin";
    static constexpr const char* unlockedLevelsCountBegSin = "unlockedLevelsCountBegSin";
    static constexpr const char* currentSelectedLevelBegMul = "currentSelectedLevelBegMul";
    // UnlockedLevel and UnlockedLevelsCountBegMul both use this key, and their reads are clamped
    // to the level range. The three other unlocked-level counts come back as stored.
    static constexpr const char* unlockedLevelsCountBegMul = "unlockedLevelsCountBegMul";
    static constexpr const char* currentSelectedLevelIntSin = "currentSelectedLevelIntSin";
    static constexpr const char* unlockedLevelsCountIntSin = "unlockedLevelsCountIntSin";
    static constexpr const char* currentSelectedLevelIntMul = "currentSelectedLevelIntMul";
    static constexpr const char* unlockedLevelsCountIntMul = "unlockedLevelsCountIntMul";
    static constexpr const char* currentSelectedVehicle = "currentSelectedVehicle";
    static constexpr const char* currentSelectedVehicleInSelection = "currentSelectedVehicleInSelection";
    static constexpr const char* unlockedVehiclesCount = "unlockedVehiclesCount";
};

}  // namespace game
