/*
 * Picks a cell by handing the board to the chooser of the given level; only the strongest one
 * receives the search limits. The classic rules always play Blue, so for Red they get a board with
 * the colours exchanged.
 */
#include "computer/LevelChoice.h"

#include "computer/ComputerChoice.h"
#include "computer/SoundChoice.h"

namespace kestrin::computer {

std::optional<game::Cell> chooseCellAt(Level level, const game::Board& board, int turnNumber,
                                       const SearchLimits& limits)
{
    return chooseCellFor(level, board, game::Stone::Blue, turnNumber, limits);
}

std::optional<game::Cell> chooseCellFor(Level level, const game::Board& board, game::Stone own, int turnNumber,
                                        const SearchLimits& limits)
{
    switch (level) {
    case Level::Classic: {
        if (own == game::Stone::Blue)
            return chooseComputerCell(board, turnNumber);
        // Exchanging colours moves no stone, so the answer needs no converting back: Red's four on
        // 0, 10, 20, 30 becomes Blue's, and after turn 1 the own-four pass returns 40 if empty.
        game::Board swapped = board;
        for (game::Stone& stone : swapped) {
            // Without this test the exchange would turn empty cells Red.
            if (stone != game::Stone::Empty)
                stone = stone == game::Stone::Red ? game::Stone::Blue : game::Stone::Red;
        }
        return chooseComputerCell(swapped, turnNumber);
    }
    case Level::Sound:
        return chooseSoundCell(board, own);
    case Level::Strongest:
        return chooseStrongestCell(board, own, limits);
    }
    return std::nullopt;
}

}  // namespace kestrin::computer
