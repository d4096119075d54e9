#pragma once

// The games behind the reference files in tests/data (written by make_game_files.py).

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "game/GameFile.h"

namespace kestrin::game::testing {

inline std::string dataPath(const std::string& name)
{
    const char* dir = std::getenv("KESTRIN_TEST_DATA");
    return std::string(dir ? dir : "tests/data") + "/" + name;
}

inline std::vector<unsigned char> readBytes(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

inline std::string repeat(const std::string& s, int n)
{
    std::string out;
    for (int i = 0; i < n; ++i)
        out += s;
    return out;
}

/// first_move.kgm: player 1's first move, saved to a fresh path.
inline GameFileContents firstMove()
{
    GameFileContents g;
    g.turnNumber = 1;
    g.currentPlayer = 2;
    g.cells[44] = "10";
    g.player1Name = "Zoë";
    g.player2Name = "Bob";
    g.gameStartTime = "14:03:27";
    g.message = "Good luck!";
    g.gameStyle = 0;
    return g;
}

/// over_old_bytes.kgm: turn 3, saved over 13900 bytes of 0xA5; the message fills its slot.
inline GameFileContents laterMove()
{
    GameFileContents g;
    g.turnNumber = 3;
    g.currentPlayer = 1;
    g.cells[44] = "1";
    g.cells[45] = "2";
    g.cells[54] = "1";
    g.cells[55] = "20";
    g.player1Name = "Zoë";
    g.player2Name = "Bob";
    g.gameStartTime = "not written at turn 3";
    g.message = repeat("é", 63);
    g.gameStyle = 1;
    return g;
}

/// full_board.kgm: the last cell filled; its texts are too long and get cut.
inline GameFileContents fullBoard()
{
    GameFileContents g;
    g.turnNumber = 51;
    g.currentPlayer = 1;
    for (int i = 0; i < 100; ++i)
        g.cells[std::size_t(i)] = (i / 10 + (i % 10) / 2) % 2 == 0 ? "1" : "2";
    g.cells[99] = "20";
    g.player1Name = std::string(130, 'x');
    g.player2Name = "a" + repeat("€", 42);
    g.message = std::string(125, 'a') + "é" + "zz";
    g.gameStyle = 2;
    return g;
}

}  // namespace kestrin::game::testing
