#pragma once
// The rating prompt's switches from the maker's server: `Rating` and `GetSplashLink` each fetch a small
// key-and-value document (menus/KeyValueDocument.h) into `ratingDictionary` when the menu opens. `Rating`
// stores its "CanRate" as a string; `GetSplashLink` stores its "CanshowCustomPopup", which decides whether
// the incentive popup (menus/IncentiveRating.h) shows, and asks the popup to look again. A key the document
// does not carry leaves the stored value as it was; without a server nothing is fetched or stored.

#include <string>

#include "engine/frame/Routine.h"
#include "engine/object/Behaviour.h"
#include "menus/KeyValueDocument.h"

namespace engine {
template <class T>
class TypeBuilder;
}

namespace game {

class Rating : public engine::Behaviour {
public:
    std::string serverUrl;  // "{server}/..." for the maker's server
    KeyValues ratingDictionary;

    static void reflect(engine::TypeBuilder<Rating>& b);
    [[nodiscard]] bool downloadEnded() const noexcept { return ended_; }

protected:
    void start() override;

private:
    engine::Routine<> ReadRatingDocument();
    bool ended_ = false;
};

class GetSplashLink : public engine::Behaviour {
public:
    std::string mainServerUrl;  // "{server}/..." for the maker's server
    KeyValues ratingDictionary;

    static void reflect(engine::TypeBuilder<GetSplashLink>& b);
    [[nodiscard]] bool downloadEnded() const noexcept { return ended_; }

protected:
    void start() override;

private:
    engine::Routine<> ReadSplashDocument();
    bool ended_ = false;
};

// The document at `address` as a dictionary, or nothing (the reason logged once, prefixed with `who`).
[[nodiscard]] engine::Routine<std::optional<KeyValues>> fetchKeyValues(std::string address, std::string who);

}  // namespace game
