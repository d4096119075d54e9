#pragma once

#include <array>
#include <string>

namespace kestrin::game {

constexpr int kCellCount = 100;

/// The cell codes of the board, index 10 * row + column: "" empty, "1"/"2" a stone of
/// player 1/2, "10"/"20" the stone of the move just made, "11"/"22" accepted as "1"/"2".
using Cells = std::array<std::string, kCellCount>;

}  // namespace kestrin::game
