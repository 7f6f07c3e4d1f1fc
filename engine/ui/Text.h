/*
 * Holds a label's string, font size, alignment and best-fit flag on top of what Graphic supplies.
 * setText takes its string by value and moves it in, sparing temporaries a copy.
 */
#pragma once
// A UI text label.

#include <string>

#include "engine/ui/Graphic.h"

namespace engine::ui {

enum class TextAnchor {
    UpperLeft,
    UpperCenter,
    UpperRight,
    MiddleLeft,
    MiddleCenter,
    MiddleRight,
    LowerLeft,
    LowerCenter,
    LowerRight,
};

class Text : public Graphic {
public:
    std::string text;
    int fontSize = 14;
    TextAnchor alignment = TextAnchor::UpperLeft;
    bool bestFit = false;

    static void reflect(TypeBuilder<Text>& b);

    void setText(std::string value) { text = std::move(value); }
};

}  // namespace engine::ui
