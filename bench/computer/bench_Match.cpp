// The levels play each other: from a set of balanced openings, each played once with either
// level as red, the games each won, lost and drawn, and the time each level took per move.
//
//     bench_computer_match [openings=100] [pairing...]
//
// Pairings are "strongest-classic", "sound-classic", "strongest-sound" (all three by default).
// MATCH_TRACE=1 prints every game's stones; SOFT_MS=n gives the Strongest level another time.
// Times are wall-clock: on a shared machine they grow with its load.
#include "computer/Level.h"
#include "computer/LevelChoice.h"
#include "computer/StrongSearch.h"
#include "game/Board.h"
#include "game/WinCheck.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <random>
#include <set>
#include <string>
#include <string_view>
#include <vector>

using namespace kestrin;
using computer::Level;
using game::Board;
using game::Stone;
using Clock = std::chrono::steady_clock;

namespace {

// Four stones, two of each, in the centre six by six, no two of a colour touching, red to move.
// Red moves first, so a balanced opening is one where blue's stones make up for it: of many
// such boards, those the Strongest level's own search (to a fixed depth, so the same every
// run) judges nearest to even for red.
std::vector<Board> openings(int count)
{
    std::mt19937 rng(1912);
    std::uniform_int_distribution<int> spot(2, 7);
    std::set<Board> seen;
    std::vector<std::pair<int, Board>> judged;
    computer::StrongSearch judge;
    computer::SearchLimits fixed;
    fixed.maxDepth = 4;
    fixed.soft = fixed.hard = std::chrono::seconds(10);
    while (int(judged.size()) < 4 * count) {
        Board b{};
        for (int k = 0; k < 4; ++k) {
            int cell;
            do
                cell = spot(rng) * 10 + spot(rng);
            while (b[std::size_t(cell)] != Stone::Empty);
            b[std::size_t(cell)] = k % 2 == 0 ? Stone::Red : Stone::Blue;
        }
        bool touching = false;
        for (int a = 0; a < 100; ++a) {
            for (int c = a + 1; c < 100; ++c) {
                if (b[std::size_t(a)] == Stone::Empty || b[std::size_t(a)] != b[std::size_t(c)])
                    continue;
                const int dr = std::abs(a / 10 - c / 10), dc = std::abs(a % 10 - c % 10);
                touching = touching || (dr <= 1 && dc <= 1);
            }
        }
        if (touching || !seen.insert(b).second)
            continue;
        judged.emplace_back(std::abs(judge.choose(b, Stone::Red, fixed).score), b);
    }
    std::stable_sort(judged.begin(), judged.end(), [](const auto& x, const auto& y) { return x.first < y.first; });
    std::vector<Board> out;
    for (int i = 0; i < count; ++i)
        out.push_back(judged[std::size_t(i)].second);
    return out;
}

struct Times {
    std::vector<double> ms;
    void add(double v) { ms.push_back(v); }
    double median()
    {
        if (ms.empty())
            return 0;
        std::sort(ms.begin(), ms.end());
        return ms[ms.size() / 2];
    }
    double worst() const { return ms.empty() ? 0 : *std::max_element(ms.begin(), ms.end()); }
};

computer::StrongSearch& searcher()
{
    static computer::StrongSearch s;
    return s;
}

// 1 when red wins, 2 when blue wins, 0 for a draw; -1 when a level gave no legal cell.
int play(Board board, Level red, Level blue, std::map<Level, Times>& times, Times& depths)
{
    int redStones = 0;
    for (Stone s : board)
        redStones += s == Stone::Red ? 1 : 0;
    Stone toMove = Stone::Red;
    if (std::getenv("MATCH_TRACE")) {
        for (int cell = 0; cell < 100; ++cell) {
            if (board[std::size_t(cell)] != Stone::Empty)
                std::printf("%s %d; ", board[std::size_t(cell)] == Stone::Red ? "R" : "B", cell);
        }
        std::printf("| ");
    }
    for (int stones = 4; stones < 100; ++stones) {
        const Level level = toMove == Stone::Red ? red : blue;
        // The game's turn number: red's stones so far, counting the one red is about to place.
        const int turn = toMove == Stone::Red ? redStones + 1 : redStones;
        const auto t0 = Clock::now();
        std::optional<game::Cell> cell;
        if (level == Level::Strongest) {
            // The searcher the level uses, asked directly for how deep it saw.
            computer::SearchLimits limits;
            if (const char* soft = std::getenv("SOFT_MS")) {
                limits.soft = std::chrono::milliseconds(std::atoi(soft));
                limits.hard = 5 * limits.soft;
            }
            const computer::SearchResult found = searcher().choose(board, toMove, limits);
            depths.add(found.depth);
            cell = found.cell;
        } else {
            cell = computer::chooseCellFor(level, board, toMove, turn);
        }
        times[level].add(std::chrono::duration<double, std::milli>(Clock::now() - t0).count());
        if (!cell || game::stoneAt(board, *cell) != Stone::Empty)
            return -1;
        board[std::size_t(cell->index())] = toMove;
        if (std::getenv("MATCH_TRACE"))
            std::printf("%s %d; ", toMove == Stone::Red ? "R" : "B", cell->index());
        redStones += toMove == Stone::Red ? 1 : 0;
        if (const auto line = game::findFiveInARow(board, 99))
            return line->owner;
        toMove = toMove == Stone::Red ? Stone::Blue : Stone::Red;
    }
    return 0;
}

struct Pairing {
    std::string_view name;
    Level first, second;
};

}  // namespace

int main(int argc, char** argv)
{
    const int count = argc > 1 ? std::max(1, std::atoi(argv[1])) : 100;
    const std::vector<Pairing> all{{"strongest-classic", Level::Strongest, Level::Classic},
                                   {"sound-classic", Level::Sound, Level::Classic},
                                   {"strongest-sound", Level::Strongest, Level::Sound}};
    std::vector<Pairing> chosen;
    for (int i = 2; i < argc; ++i) {
        for (const Pairing& p : all) {
            if (p.name == argv[i])
                chosen.push_back(p);
        }
    }
    if (chosen.empty())
        chosen = all;

    const std::vector<Board> starts = openings(count);
    std::map<Level, Times> times;
    Times depths;
    for (const Pairing& p : chosen) {
        int won = 0, lost = 0, drawn = 0, broken = 0;
        for (const Board& start : starts) {
            for (bool firstIsRed : {true, false}) {
                const int result =
                    play(start, firstIsRed ? p.first : p.second, firstIsRed ? p.second : p.first, times, depths);
                if (std::getenv("MATCH_TRACE"))
                    std::printf("-> %d (red %s)\n", result,
                                std::string(computer::levelName(firstIsRed ? p.first : p.second)).c_str());
                if (result < 0)
                    ++broken;
                else if (result == 0)
                    ++drawn;
                else if ((result == 1) == firstIsRed)
                    ++won;
                else
                    ++lost;
            }
        }
        const int games = 2 * count;
        std::printf("%-18s %4d games: %s won %d (%.1f%%), lost %d, drawn %d, no move %d\n", std::string(p.name).c_str(),
                    games, std::string(computer::levelName(p.first)).c_str(), won, 100.0 * won / games, lost, drawn,
                    broken);
        std::fflush(stdout);
    }
    for (auto& [level, t] : times) {
        std::printf("%-10s %6zu moves: median %.2f ms, worst %.2f ms\n",
                    std::string(computer::levelName(level)).c_str(), t.ms.size(), t.median(), t.worst());
    }
    if (!depths.ms.empty())
        std::printf("Strongest searched %.0f plies deep (median), %.0f at most\n", depths.median(), depths.worst());
    return 0;
}
