/*
 * Passes each static call straight to the settings store of the current engine and keeps no state
 * of its own.
 */
#include "engine/storage/PlayerPrefs.h"

#include "engine/frame/Engine.h"
#include "engine/storage/SettingsStore.h"

namespace engine {
namespace {
SettingsStore& store() { return Engine::current().settings(); }
}  // namespace

// Types are not converted: a key stored as float 2.0 gives d here.
int32_t PlayerPrefs::getInt(std::string_view key, int32_t d) { return store().getInt(key, d); }
float PlayerPrefs::getFloat(std::string_view key, float d) { return store().getFloat(key, d); }
std::string PlayerPrefs::getString(std::string_view key, std::string_view d) { return store().getString(key, d); }
void PlayerPrefs::setInt(std::string_view key, int32_t v) { store().setInt(key, v); }
void PlayerPrefs::setFloat(std::string_view key, float v) { store().setFloat(key, v); }
void PlayerPrefs::setString(std::string_view key, std::string_view v) { store().setString(key, v); }
bool PlayerPrefs::hasKey(std::string_view key) { return store().hasKey(key); }
void PlayerPrefs::deleteKey(std::string_view key) { store().deleteKey(key); }
void PlayerPrefs::deleteAll() { store().deleteAll(); }
// The commit's result is dropped; while the store is retrying, a call with changes pending also
// uses up one step of its wait.
void PlayerPrefs::save() { store().commit(); }

}  // namespace engine
