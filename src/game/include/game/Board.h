#pragma once

#include <array>
#include <cstdint>

#include "game/Cell.h"

namespace kestrin::game {

/// What lies on a cell: nothing, a stone of player 1 (red) or of player 2 (blue).
enum class Stone : uint8_t { Empty, Red, Blue };

/// The board, one stone a cell, in the order of the cells' index.
using Board = std::array<Stone, kCellCount>;

constexpr Stone stoneAt(const Board& board, Cell cell) { return board[std::size_t(cell.index())]; }

/// The stone player 1 places is red; any other player number places blue, as the game always did.
constexpr Stone stoneOf(int player) { return player == 1 ? Stone::Red : Stone::Blue; }

/// 1 for a red stone, 2 for a blue one, 0 for an empty cell.
constexpr int ownerOf(Stone stone) { return stone == Stone::Red ? 1 : stone == Stone::Blue ? 2 : 0; }

}  // namespace kestrin::game
