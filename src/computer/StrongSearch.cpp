#include "computer/StrongSearch.h"

#include "Lines.h"
#include "Shapes.h"

#include <algorithm>
#include <array>
#include <vector>

namespace kestrin::computer {
namespace {

using lines::kCells;
using lines::other;
using lines::Position;
using Clock = std::chrono::steady_clock;

constexpr int kWin = 1'000'000;
/// Scores this close to a win are wins in so many plies.
constexpr int kWinBound = kWin - 1000;
constexpr int kInfinity = kWin + 1;
constexpr int kMaxPly = 48;
/// Cells tried at a node below the root, best first by what they build and stop.
constexpr int kWidth = 12;
constexpr int kRootWidth = 24;
/// Fours deep the root and the leaves look for a forced win.
constexpr int kRootFours = 10;
constexpr int kLeafFours = 3;
/// Positions a threat-space search may visit, so that no root spends its budget on it.
constexpr uint64_t kVcfNodes = 40'000;
constexpr uint64_t kLeafVcfNodes = 300;
/// Threes deep the root looks for a forced win by threats, and the positions it may visit.
constexpr int kRootThrees = 4;
constexpr uint64_t kVctNodes = 20'000;
/// The threat searches at the root may take this part of the soft limit.
constexpr int kThreatShare = 3;
constexpr int kCentre = 44;
/// How many times longer one iteration of the deepening takes than the one before, about (the
/// table's moves from the last iteration keep it low).
constexpr int kGrowth = 2;

struct Entry {
    uint64_t key = 0;
    int32_t score = 0;
    int8_t depth = -1;
    enum : int8_t { Exact, Lower, Upper } bound = Exact;
    int8_t move = -1;
};
constexpr std::size_t kTableSize = std::size_t(1) << 18;  // 4 MiB, allocated once per searcher

// Whose turn it is belongs in the key: the same stones mean another thing for the other side.
constexpr uint64_t kSideKey = 0x9d39247e33776d41ULL;

struct Move {
    int cell;
    int order;
};

// A win found `ply` plies below the root scores more the sooner it comes; the table keeps it
// relative to the node so that it means the same wherever the position is met again.
int toTable(int score, int ply) { return score > kWinBound ? score + ply : score < -kWinBound ? score - ply : score; }
int fromTable(int score, int ply) { return score > kWinBound ? score - ply : score < -kWinBound ? score + ply : score; }

}  // namespace

struct StrongSearch::Engine {
    std::vector<Entry> table = std::vector<Entry>(kTableSize);
    Position pos{game::Board{}};
    SearchLimits limits;
    Clock::time_point start;
    uint64_t nodes = 0;
    uint64_t vcfBudget = 0;
    bool aborted = false;
    /// When the current phase stops: the threat searches get a share of the time, the
    /// alpha-beta search the rest up to the hard limit.
    Clock::time_point deadline;

    bool outOfTime()
    {
        if (aborted)
            return true;
        if ((nodes & 255) == 0) {
            if ((limits.cancel && limits.cancel->load(std::memory_order_relaxed)) || Clock::now() >= deadline)
                aborted = true;
        }
        return aborted;
    }

    // The best `limit` cells near stones for `side`, best first; `first` (the table's move) leads.
    int moves(int side, std::array<Move, kCells>& out, int first, int limit)
    {
        int n = 0;
        for (int cell = 0; cell < kCells; ++cell) {
            if (!pos.empty(cell) || pos.neighbours(cell) == 0)
                continue;
            const int order = cell == first ? kInfinity : shapes::moveValue(pos, cell, side);
            // Only the best few are tried: one no better than the last of a full list is not.
            if (n == limit && out[std::size_t(n - 1)].order >= order)
                continue;
            int i = n < limit ? n++ : n - 1;
            for (; i > 0 && out[std::size_t(i - 1)].order < order; --i)
                out[std::size_t(i)] = out[std::size_t(i - 1)];
            out[std::size_t(i)] = {cell, order};
        }
        return n;
    }

    // When the opponent has a three to make an open or double four of, only answers are worth
    // trying: the cells of the windows of their threes (straight or broken) and the side's own
    // fours, which must be answered first. All of them, best first; -1 when there is no such three.
    int answers(int side, std::array<Move, kCells>& out, int first)
    {
        const int opp = other(side);
        if (pos.threes(opp) == 0)
            return -1;
        const lines::Tables& t = lines::tables();
        std::array<bool, kCells> inThree{};
        for (int w = 0; w < lines::kWindows; ++w) {
            if (!pos.pure(w, opp, 3))
                continue;
            for (int k = 0; k < 5; ++k) {
                const int cell = t.cells[std::size_t(w)][std::size_t(k)];
                inThree[std::size_t(cell)] = pos.empty(cell);
            }
        }
        bool threatened = false;
        const bool hadFour = pos.fours(opp) > 0;
        int wins[2];
        for (int cell = 0; cell < kCells && !threatened; ++cell) {
            if (!inThree[std::size_t(cell)])
                continue;
            // With no four of theirs on the board (their five is answered before this), any
            // four the stone makes runs through it: only its own windows need a look.
            pos.play(cell, opp);
            threatened = (hadFour ? pos.winningCells(opp, wins, 2) : shapes::fivesThrough(pos, cell, opp, wins)) >= 2;
            pos.undo(cell);
        }
        if (!threatened)
            return -1;
        int n = 0;
        for (int cell = 0; cell < kCells; ++cell) {
            if (!pos.empty(cell) || (!inThree[std::size_t(cell)] && pos.foursMadeBy(cell, side) == 0))
                continue;
            const int order = cell == first ? kInfinity : shapes::moveValue(pos, cell, side);
            int i = n++;
            for (; i > 0 && out[std::size_t(i - 1)].order < order; --i)
                out[std::size_t(i)] = out[std::size_t(i - 1)];
            out[std::size_t(i)] = {cell, order};
        }
        return n;
    }

    // `side`, to move, already has a four: its five is the win (and `first` its cell).
    bool fiveNext(int side, int* first)
    {
        if (pos.fours(side) == 0)
            return false;
        if (first)
            pos.winningCells(side, first, 1);
        return true;
    }

    // A win for `side` (to move) by an unbroken run of fours, each answered where it must be.
    bool vcf(int side, int fours, int* first)
    {
        ++nodes;
        if (vcfBudget == 0 || outOfTime())
            return false;
        --vcfBudget;
        const int opp = other(side);
        if (fiveNext(side, first))
            return true;
        int theirs[2];
        const int threatened = pos.winningCells(opp, theirs, 2);
        if (threatened >= 2 || fours == 0 || pos.threes(side) == 0)
            return false;
        // A four is made only in a window of three.
        const lines::Tables& t = lines::tables();
        std::array<bool, kCells> tried{};
        for (int w = 0; w < lines::kWindows; ++w) {
            if (!pos.pure(w, side, 3))
                continue;
            for (int k = 0; k < 5; ++k) {
                const int cell = t.cells[std::size_t(w)][std::size_t(k)];
                if (!pos.empty(cell) || tried[std::size_t(cell)])
                    continue;
                tried[std::size_t(cell)] = true;
                if (threatened == 1 && cell != theirs[0])
                    continue;  // their five comes first unless this four stops it
                pos.play(cell, side);
                int wins[2];
                bool won = false;
                if (shapes::fivesThrough(pos, cell, side, wins) >= 2) {
                    won = pos.fours(opp) == 0;
                } else if (pos.fours(opp) == 0) {
                    pos.play(wins[0], opp);
                    won = vcf(side, fours - 1, nullptr);
                    pos.undo(wins[0]);
                }
                pos.undo(cell);
                if (won) {
                    if (first)
                        *first = cell;
                    return true;
                }
                if (aborted)
                    return false;
            }
        }
        return false;
    }

    // A win for `side` (to move) by threats: fours, which have one answer, and threes that
    // would become an open or double four, each of whose answers (the cells of the three's
    // windows, or a four of the defender's own) must still lose. `threes` bounds the threes.
    bool vct(int side, int threes, int* first)
    {
        ++nodes;
        if (vcfBudget == 0 || outOfTime())
            return false;
        const int opp = other(side);
        if (fiveNext(side, first))
            return true;
        int theirs[2];
        const int threatened = pos.winningCells(opp, theirs, 2);
        if (threatened >= 2)
            return false;
        if (threatened == 0 && vcf(side, kLeafFours + 2, first))
            return true;
        if (threes == 0 || vcfBudget == 0)
            return false;
        --vcfBudget;

        std::array<Move, kCells> tries;
        int n = 0;
        for (int cell = 0; cell < kCells; ++cell) {
            if (!pos.empty(cell) || pos.neighbours(cell) == 0)
                continue;
            if (threatened == 1 && cell != theirs[0])
                continue;
            if (pos.foursMadeBy(cell, side) == 0 && !shapes::makesThree(pos, cell, side))
                continue;
            const int order = shapes::moveValue(pos, cell, side);
            int i = n++;
            for (; i > 0 && tries[std::size_t(i - 1)].order < order; --i)
                tries[std::size_t(i)] = tries[std::size_t(i - 1)];
            tries[std::size_t(i)] = {cell, order};
        }
        for (int t = 0; t < n; ++t) {
            const int cell = tries[std::size_t(t)].cell;
            pos.play(cell, side);
            bool won = true;
            std::array<Move, kCells> replies;
            int wins[2];
            int count;
            if (const int made = pos.winningCells(side, wins, 2); made > 0) {
                replies[0] = {wins[0], 0};
                count = made >= 2 ? 0 : 1;
                won = pos.fours(opp) == 0 || made == 1;
            } else {
                count = answers(opp, replies, -1);
                if (count < 0)
                    won = false;  // no threat made after all
            }
            for (int r = 0; won && r < count; ++r) {
                const int reply = replies[std::size_t(r)].cell;
                pos.play(reply, opp);
                won = !pos.won(opp) && vct(side, threes - (count > 1 ? 1 : 0), nullptr);
                pos.undo(reply);
            }
            if (won && count == 0 && pos.fours(opp) > 0)
                won = false;
            pos.undo(cell);
            if (won && !aborted && vcfBudget > 0) {
                if (first)
                    *first = cell;
                return true;
            }
            if (aborted || vcfBudget == 0)
                return false;
        }
        return false;
    }

    int negamax(int depth, int alpha, int beta, int ply, int side)
    {
        ++nodes;
        if (outOfTime())
            return 0;
        const int opp = other(side);
        if (pos.fours(side) > 0)
            return kWin - ply - 1;  // five next move
        if (pos.stones() == kCells)
            return 0;
        int theirs[2];
        const int threatened = pos.winningCells(opp, theirs, 2);
        if (threatened >= 2)
            return -(kWin - ply - 2);
        if (threatened == 1) {
            // The only move: it costs no depth, so forced lines are read to their end.
            pos.play(theirs[0], side);
            const int score = ply >= kMaxPly ? -shapes::evaluate(pos, opp)
                                             : -negamax(depth - (ply > 24 ? 1 : 0), -beta, -alpha, ply + 1, opp);
            pos.undo(theirs[0]);
            return score;
        }
        if (depth <= 0 || ply >= kMaxPly) {
            vcfBudget = kLeafVcfNodes;
            if (vcf(side, kLeafFours, nullptr))
                return kWin - ply - 2 * kLeafFours - 1;
            return shapes::evaluate(pos, side);
        }

        const uint64_t key = pos.hash() ^ (side ? kSideKey : 0);
        Entry& entry = table[key & (kTableSize - 1)];
        int first = -1;
        if (entry.key == key) {
            first = entry.move;
            if (entry.depth >= depth) {
                const int score = fromTable(entry.score, ply);
                if (entry.bound == Entry::Exact || (entry.bound == Entry::Lower && score >= beta) ||
                    (entry.bound == Entry::Upper && score <= alpha))
                    return score;
            }
        }

        std::array<Move, kCells> list;
        int count = answers(side, list, first);
        if (count < 0)
            count = moves(side, list, first, kWidth);
        const int alphaIn = alpha;
        int best = -kInfinity, bestCell = -1;
        for (int i = 0; i < count; ++i) {
            const int cell = list[std::size_t(i)].cell;
            pos.play(cell, side);
            int score;
            if (i == 0) {
                score = -negamax(depth - 1, -beta, -alpha, ply + 1, opp);
            } else {
                score = -negamax(depth - 1, -alpha - 1, -alpha, ply + 1, opp);
                if (score > alpha && score < beta)
                    score = -negamax(depth - 1, -beta, -alpha, ply + 1, opp);
            }
            pos.undo(cell);
            if (aborted)
                return 0;
            if (score > best) {
                best = score;
                bestCell = cell;
            }
            alpha = std::max(alpha, score);
            if (alpha >= beta)
                break;
        }
        if (bestCell < 0)
            return shapes::evaluate(pos, side);

        entry.key = key;
        entry.score = toTable(best, ply);
        entry.depth = int8_t(depth);
        entry.bound = best <= alphaIn ? Entry::Upper : best >= beta ? Entry::Lower : Entry::Exact;
        entry.move = int8_t(bestCell);
        return best;
    }

    // One full-width iteration at the root: the best cell and its score, or nothing when the
    // time ran out first.
    std::optional<std::pair<int, int>> root(int depth, int side, const std::array<Move, kCells>& list, int count,
                                            int lead)
    {
        int alpha = -kInfinity, bestCell = -1;
        // Last iteration's best goes first, so a cut-short iteration still starts from it.
        std::array<int, kCells> order;
        int n = 0;
        if (lead >= 0)
            order[std::size_t(n++)] = lead;
        for (int i = 0; i < count; ++i) {
            if (list[std::size_t(i)].cell != lead)
                order[std::size_t(n++)] = list[std::size_t(i)].cell;
        }
        for (int i = 0; i < n; ++i) {
            const int cell = order[std::size_t(i)];
            pos.play(cell, side);
            int score;
            if (i == 0) {
                score = -negamax(depth - 1, -kInfinity, kInfinity, 1, other(side));
            } else {
                score = -negamax(depth - 1, -alpha - 1, -alpha, 1, other(side));
                if (score > alpha)
                    score = -negamax(depth - 1, -kInfinity, -alpha, 1, other(side));
            }
            pos.undo(cell);
            if (aborted)
                return std::nullopt;
            if (score > alpha) {
                alpha = score;
                bestCell = cell;
            }
        }
        return std::make_pair(bestCell, alpha);
    }

    SearchResult choose(const game::Board& board, int side, const SearchLimits& searchLimits)
    {
        limits = searchLimits;
        start = Clock::now();
        nodes = 0;
        aborted = false;
        pos = Position(board);
        SearchResult result;
        auto done = [&](std::optional<int> cell, bool forced) {
            result.cell = cell ? game::Cell::fromIndex(*cell) : std::nullopt;
            result.forcedWin = forced;
            result.score = forced ? kWin : 0;
            result.nodes = nodes;
            result.cancelled = limits.cancel && limits.cancel->load();
            return result;
        };

        deadline = start + limits.hard;
        if (pos.stones() == kCells)
            return done(std::nullopt, false);
        if (pos.stones() == 0)
            return done(kCentre, false);
        const int opp = other(side);
        int cells[2];
        if (pos.winningCells(side, cells, 1) == 1)
            return done(cells[0], true);
        const int threatened = pos.winningCells(opp, cells, 2);
        if (threatened == 1)
            return done(cells[0], false);  // one cell stops their five; anything else loses at once
        if (threatened == 0) {
            int first = -1;
            deadline = start + limits.soft / kThreatShare;
            vcfBudget = kVcfNodes;
            if (vcf(side, kRootFours, &first) && first >= 0)
                return done(first, true);
            aborted = false;
            vcfBudget = kVctNodes;
            if (vct(side, kRootThrees, &first) && first >= 0)
                return done(first, true);
            aborted = false;
            deadline = start + limits.hard;
        }

        std::array<Move, kCells> list;
        int count = answers(side, list, -1);
        if (count < 0)
            count = moves(side, list, -1, kRootWidth);
        // Lost anyway (two fives to stop): stop one of them.
        int best = threatened >= 2 ? cells[0] : list[0].cell;
        int bestScore = 0;
        if (threatened < 2) {
            for (int depth = 2; depth <= limits.maxDepth; depth += 1) {
                const Clock::time_point iteration = Clock::now();
                const auto found = root(depth, side, list, count, best);
                if (!found)
                    break;
                best = found->first;
                bestScore = found->second;
                result.depth = depth;
                if (bestScore > kWinBound || bestScore < -kWinBound)
                    break;  // decided: deeper looks change nothing
                // The next iteration takes some times longer than this one: start it only when
                // it is likely to end within the soft limit.
                const Clock::time_point now = Clock::now();
                if (now - start + kGrowth * (now - iteration) > limits.soft)
                    break;
            }
        }
        result.forcedWin = bestScore > kWinBound;
        result.score = bestScore;
        result.cell = game::Cell::fromIndex(best);
        result.nodes = nodes;
        result.cancelled = limits.cancel && limits.cancel->load();
        return result;
    }
};

StrongSearch::StrongSearch() : m_engine(std::make_unique<Engine>()) {}
StrongSearch::~StrongSearch() = default;

SearchResult StrongSearch::choose(const game::Board& board, game::Stone own, const SearchLimits& limits)
{
    return m_engine->choose(board, lines::sideOf(own), limits);
}

std::optional<game::Cell> StrongSearch::findVcf(const game::Board& board, game::Stone own, int maxFours)
{
    Engine& e = *m_engine;
    e.limits = SearchLimits{};
    e.limits.hard = std::chrono::hours(1);
    e.start = Clock::now();
    e.deadline = e.start + e.limits.hard;
    e.aborted = false;
    e.pos = Position(board);
    e.vcfBudget = kVcfNodes * 10;
    int first = -1;
    if (e.vcf(lines::sideOf(own), maxFours, &first) && first >= 0)
        return game::Cell::fromIndex(first);
    return std::nullopt;
}

std::optional<game::Cell> chooseStrongestCell(const game::Board& board, game::Stone own, const SearchLimits& limits)
{
    thread_local StrongSearch searcher;
    return searcher.choose(board, own, limits).cell;
}

}  // namespace kestrin::computer
