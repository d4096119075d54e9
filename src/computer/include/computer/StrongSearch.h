#pragma once

#include <atomic>
#include <chrono>
#include <cstdint>
#include <memory>
#include <optional>

#include "game/Board.h"

namespace kestrin::computer {

/// How long and how deep the Strongest level may think.
struct SearchLimits {
    /// No new iteration of the deepening starts unless it is likely to end within this time.
    std::chrono::milliseconds soft{90};
    /// A running iteration is abandoned at this much (its unfinished result is not used).
    std::chrono::milliseconds hard{400};
    /// Deepest full-width iteration; tests set it with a generous time for repeatable answers.
    int maxDepth = 12;
    /// Set from another thread to stop at once; the best move found so far is returned.
    const std::atomic<bool>* cancel = nullptr;
};

/// What the search found.
struct SearchResult {
    std::optional<game::Cell> cell;
    /// Deepest full-width iteration completed (0 when a forced line or a rule decided).
    int depth = 0;
    /// The player to move wins by force: found by the threat-space search or by alpha-beta.
    bool forcedWin = false;
    /// What the deepest iteration made of the position for the player to move: above zero is
    /// better for them, 1000000 less the plies to it a forced win (negative: a forced loss).
    int score = 0;
    /// Positions visited.
    uint64_t nodes = 0;
    bool cancelled = false;
};

/// The Strongest level: threat-space search for a forced win by fours (VCF, broken shapes
/// included), then alpha-beta with iterative deepening over the cells near stones, ordered by
/// the threats each builds and stops, with a transposition table keyed by Zobrist hashes and a
/// pattern evaluation over the four directions. Five or more in a row wins; lines do not wrap.
///
/// One searcher holds its table for many moves; nothing is allocated while searching. Not to be
/// used from two threads at once.
class StrongSearch {
public:
    StrongSearch();
    ~StrongSearch();
    StrongSearch(const StrongSearch&) = delete;
    StrongSearch& operator=(const StrongSearch&) = delete;

    /// The best cell for the player with stones `own` (the board's other stones are the
    /// opponent's); nothing on a full board.
    SearchResult choose(const game::Board& board, game::Stone own, const SearchLimits& limits = {});

    /// A forced win by fours for `own`, at most `maxFours` fours deep: its first cell.
    std::optional<game::Cell> findVcf(const game::Board& board, game::Stone own, int maxFours);

private:
    struct Engine;
    std::unique_ptr<Engine> m_engine;
};

/// The Strongest level's cell with a searcher kept per thread.
std::optional<game::Cell> chooseStrongestCell(const game::Board& board, game::Stone own,
                                              const SearchLimits& limits = {});

}  // namespace kestrin::computer
