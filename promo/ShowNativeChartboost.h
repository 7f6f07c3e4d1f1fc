#pragma once
// Shows the house ad of a promotional list when it is enabled (the house-ad trigger inside the larger
// promotional panel). It lives with the promotion registry it reads the house-ad panels from.

#include "ads/ChartboostManager.h"
#include "engine/object/Behaviour.h"

namespace engine {
template <class T>
class TypeBuilder;
}

namespace game {

class ShowNativeChartboost : public engine::Behaviour {
public:
    CustomPrmotionalListNo customPrmotionalListNo = CustomPrmotionalListNo::ListNo1;
    int listNoToGo = 0;

    static void reflect(engine::TypeBuilder<ShowNativeChartboost>& b);

protected:
    void onEnable() override;
};

}  // namespace game
