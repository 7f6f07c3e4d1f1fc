#pragma once
// The data source of one promotional list: on its first frame it downloads, side by side, the store
// addresses (links document), the names and descriptions (names document) and the pictures of up to five of
// the maker's games, and keeps them for its life. The list's own icon cycles through the games.

#include <string>
#include <vector>

#include "ads/ChartboostManager.h"
#include "engine/object/Behaviour.h"
#include "engine/object/Ref.h"

namespace engine {
class GameObject;
template <class T>
class TypeBuilder;
namespace ui {
class Image;
}
}  // namespace engine

namespace game {

class CustomCrossPromotionalReferenceContainer;

class JsonParsing : public engine::Behaviour {
public:
    CustomPrmotionalListNo customPrmotionalListNo = CustomPrmotionalListNo::ListNo1;                 // not read here
    engine::Ref<CustomCrossPromotionalReferenceContainer> customCrossPromotionalReferenceContainer;  // not read here
    std::string ServerUrlForLinks;
    std::string ServerUrlForNameAndDescription;
    // Store addresses of games 1 to 5: the scene's, replaced for games 1 to 4 by the links document.
    std::string Game1UrlWithoutInternet, Game2UrlWithoutInternet, Game3UrlWithoutInternet, Game4UrlWithoutInternet,
        Game5UrlWithoutInternet;
    std::vector<std::string> GameImagesURLs;
    std::vector<engine::Ref<engine::ui::Image>> GameImageArray;
    engine::Ref<engine::GameObject> IconObject;
    std::string GenaricURL;
    std::vector<std::string> gameNames;
    std::vector<std::string> gameDescriptions;

    static void reflect(engine::TypeBuilder<JsonParsing>& b);

    void DownloadImagesHandler();
    void showIcons();
    void HideIcons();
    void ShowGame();
    void ChangeGame1() { changeGame(1); }
    void ChangeGame2() { changeGame(2); }
    void ChangeGame3() { changeGame(3); }
    void ChangeGame4() { changeGame(4); }
    void ChangeGame5() { changeGame(5); }
    void EnableDisableImages(int EnableIndex);

    // Store address of game 1..5 ("" for any other number).
    [[nodiscard]] const std::string& gameUrl(int game) const;
    // Game `index` (from 0) has its picture.
    [[nodiscard]] bool hasPicture(int index) const;
    // The three downloads of the first frame have ended, however.
    [[nodiscard]] bool downloadsEnded() const noexcept { return ended_ == 3; }

protected:
    void start() override;

private:
    engine::Routine<> ReadDataFromURL();
    engine::Routine<> ReadDataFromURLForNameAndDescription();
    engine::Routine<> DownloadImages();
    void changeGame(int game);

    int ended_ = 0;
};

}  // namespace game
