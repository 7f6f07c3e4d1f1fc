/*
 * Passes a raised event to its listeners, which join when enabled and leave when disabled, and
 * each answers by invoking its response list. Removal during a raise only empties the slot; the
 * list is packed once no raise is running.
 */
#include "core/GameEvent.h"

#include <algorithm>

#include "engine/reflect/TypeBuilder.h"

namespace game {

void GameEvent::Raise() {
    ++raising_;
    for (size_t i = 0; i < listeners.size(); ++i) {
        if (GameEventListener* l = listeners[i].get()) l->OnEventRaised();
    }
    // A listener may raise the same event again, so only the outermost raise packs the list; doing
    // it in an inner one would shift the outer walk's indices.
    if (--raising_ == 0 && holes_) {
        std::erase_if(listeners, [](const auto& l) { return !l; });
        holes_ = false;
    }
}

// Duplicates are kept: a listener registered twice is called twice and needs two removals.
void GameEvent::RegisterListener(GameEventListener* listener) { listeners.emplace_back(listener); }

void GameEvent::UnRegisterListener(GameEventListener* listener) {
    auto it = std::find_if(listeners.begin(), listeners.end(), [&](const auto& l) { return l.get() == listener; });
    if (it == listeners.end()) return;
    if (raising_ > 0) {
        it->reset();  // keep indices stable while a walk is running
        holes_ = true;
    } else {
        listeners.erase(it);
    }
}

size_t GameEvent::listenerCount() const {
    return static_cast<size_t>(
        std::count_if(listeners.begin(), listeners.end(), [](const auto& l) { return bool(l); }));
}

void GameEventListener::reflect(engine::TypeBuilder<GameEventListener>& b) {
    b.field("gameEvent", &GameEventListener::gameEvent)
        .field("response", &GameEventListener::response)
        .op("OnEventRaised", &GameEventListener::OnEventRaised);
}

void GameEventListener::OnEventRaised() { response.invoke(); }

void GameEventListener::onEnable() {
    if (gameEvent) gameEvent->RegisterListener(this);
}

void GameEventListener::onDisable() {
    if (gameEvent) gameEvent->UnRegisterListener(this);
}

}  // namespace game
