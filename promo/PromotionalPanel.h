#pragma once
// What the two promotional panels (the cycling icon and the larger panel) share: the list they show, their
// copy of that list's data from its data source (JsonParsing), and the store buttons.

#include <string>
#include <vector>

#include "ads/ChartboostManager.h"
#include "engine/object/Behaviour.h"
#include "engine/object/Ref.h"

namespace engine {
class GameObject;
namespace ui {
class Image;
}
}  // namespace engine

namespace game {

class JsonParsing;

class PromotionalPanel : public engine::Behaviour {
public:
    CustomPrmotionalListNo customPrmotionalListNo = CustomPrmotionalListNo::ListNo1;
    int listNoToGo = 0;  // the list actually used
    std::vector<engine::Ref<engine::ui::Image>> GameImageArray;
    engine::Ref<engine::GameObject> IconObject;
    std::string GenaricURL;
    std::string Game1UrlWithoutInternet, Game2UrlWithoutInternet, Game3UrlWithoutInternet, Game4UrlWithoutInternet,
        Game5UrlWithoutInternet;

    void ShowGame();
    // Opens game id + 1's store address for id 0 to 3; other numbers open nothing.
    void ShowGameWithId(int id);

    [[nodiscard]] const std::string& gameUrl(int game) const;
    // Picture `index` (from 0) is here; a list shorter than that counts the game as missing.
    [[nodiscard]] bool hasPicture(int index) const;

protected:
    template <class B>
    static void reflectPanel(B& b) {
        using P = PromotionalPanel;
        b.field("customPrmotionalListNo", &P::customPrmotionalListNo)
            .field("listNoToGo", &P::listNoToGo)
            .field("GameImageArray", &P::GameImageArray)
            .field("IconObject", &P::IconObject)
            .field("Game1UrlWithoutInternet", &P::Game1UrlWithoutInternet)
            .field("Game2UrlWithoutInternet", &P::Game2UrlWithoutInternet)
            .field("Game3UrlWithoutInternet", &P::Game3UrlWithoutInternet)
            .field("Game4UrlWithoutInternet", &P::Game4UrlWithoutInternet)
            .field("Game5UrlWithoutInternet", &P::Game5UrlWithoutInternet)
            .op("ShowGame", &P::ShowGame)
            .op("ShowGameWithId", &P::ShowGameWithId);
    }

    // Step 1 of enabling: list 0 or 1 is taken, any other number keeps the previous list.
    void selectList();
    // The registry's data source of listNoToGo, or nullptr (logged).
    [[nodiscard]] JsonParsing* source() const;
    // Copies the store addresses and the pictures from the data source; false when there is none.
    bool RecheckForData();
    [[nodiscard]] static bool online();
};

}  // namespace game
