#pragma once
// The store address of promoted game 1 to 5 on a promotion panel, from its five designer fields
// (Game1UrlWithoutInternet ... Game5UrlWithoutInternet); empty for any other number.

#include <string>

namespace game {

template <class Panel>
[[nodiscard]] const std::string& gameLinkOf(const Panel& panel, int game) {
    static constexpr std::string Panel::*kLinks[] = {&Panel::Game1UrlWithoutInternet, &Panel::Game2UrlWithoutInternet,
                                                     &Panel::Game3UrlWithoutInternet, &Panel::Game4UrlWithoutInternet,
                                                     &Panel::Game5UrlWithoutInternet};
    static const std::string none;
    return game >= 1 && game <= 5 ? panel.*kLinks[game - 1] : none;
}

}  // namespace game
