#pragma once

#include <array>
#include <cstdint>

namespace kestrin::game {

constexpr int kCellCount = 100;

/// What lies on a cell: nothing, a stone of player 1 (red) or of player 2 (blue).
enum class Stone : uint8_t { Empty, Red, Blue };

/// The board, index 10 * row + column, row 0 at the top, column 0 at the left.
using Board = std::array<Stone, kCellCount>;

/// The stone player 1 places is red; any other player number places blue, as the game always did.
constexpr Stone stoneOf(int player) { return player == 1 ? Stone::Red : Stone::Blue; }

/// 1 for a red stone, 2 for a blue one, 0 for an empty cell.
constexpr int ownerOf(Stone stone) { return stone == Stone::Red ? 1 : stone == Stone::Blue ? 2 : 0; }

constexpr bool isCell(int index) { return index >= 0 && index < kCellCount; }

}  // namespace kestrin::game
