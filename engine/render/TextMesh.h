#pragma once
// Text standing in the world (a billboard's caption, a label on the ground): what it says and how. The
// desktop renderer does not draw it yet; the game and its tests read it.

#include <memory>
#include <string>

#include "engine/object/Component.h"

namespace engine {

template <class T>
class TypeBuilder;
class Material;

class TextMesh : public Component {
public:
    enum class Anchor {
        UpperLeft,
        UpperCenter,
        UpperRight,
        MiddleLeft,
        MiddleCenter,
        MiddleRight,
        LowerLeft,
        LowerCenter,
        LowerRight
    };

    std::string text;
    int fontSize = 13;
    Anchor anchor = Anchor::UpperLeft;
    std::string font;  // a font's name; empty: the default
    std::shared_ptr<Material> material;

    static void reflect(TypeBuilder<TextMesh>& b);
};

}  // namespace engine
