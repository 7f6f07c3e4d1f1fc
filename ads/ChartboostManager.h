#pragma once
// A house ad: a small document from the maker's server names two of the maker's games; the panel shows the
// picture of the one that is not this game and its button opens that game's store page. No ad network.

#include <string>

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

// Which promotional list a panel belongs to (an index of the promotion registry).
enum class CustomPrmotionalListNo { ListNo1 = 0, ListNo2 = 1 };

class ChartboostManager : public engine::Behaviour {
public:
    CustomPrmotionalListNo customPrmotionalListNo = CustomPrmotionalListNo::ListNo1;  // not read here
    engine::Ref<engine::Behaviour> customCrossPromotionalReferenceContainer;          // not read here
    std::string serverlink;                 // the house-ad document; "{server}/..." for the maker's server
    std::string ChartboostImageLink;        // picture of the first game
    std::string ChartboostSecondImageLink;  // picture of the second game
    engine::Ref<engine::ui::Image> ChartboostImage;
    std::string GameURL;  // store address of the promoted game, from the document
    engine::Ref<engine::GameObject> ChartboostBg;
    bool isImageDownloaded = false;
    bool firstChartboostImageFlag = true;

    static void reflect(engine::TypeBuilder<ChartboostManager>& b);

    void showchartBoost();
    void GoToPlayStore();
    void CloseChartBoost();

    // The document's download and the picture download it started (if any) have ended, however.
    [[nodiscard]] bool downloadsEnded() const noexcept { return documentEnded_ && !imageDownloading_; }

protected:
    void start() override;

private:
    engine::Routine<> ReadDataFromURL();
    engine::Routine<> DownloadChartBoostImage();
    void startImageDownload();

    bool imageDownloading_ = false;
    bool documentEnded_ = false;
};

}  // namespace game
