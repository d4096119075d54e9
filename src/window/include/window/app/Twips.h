#pragma once
/// Positions are laid out in twips, as the board was designed; 15 twips make a pixel.

#include <QRect>

namespace kestrin::window {

constexpr int kTwipsPerPixel = 15;
constexpr int px(int twips) { return twips / kTwipsPerPixel; }
constexpr QRect twipsRect(int left, int top, int width, int height)
{
    return QRect(px(left), px(top), px(width), px(height));
}

}  // namespace kestrin::window
