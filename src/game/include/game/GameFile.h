#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include <QString>

#include "game/Board.h"

namespace kestrin::game {

/// The cell codes as the file holds them, one per cell: "" empty, "1"/"2" a stone of player
/// 1/2, "10"/"20" the stone placed by the move that wrote the file. Readers also take
/// "11"/"22" as stones of player 1/2 and anything else as an empty cell.
using Cells = std::array<std::string, kCellCount>;

/// A board read from cell codes: the stones, and the cell of the move that wrote the file.
struct BoardFromFile {
    Board board{};
    /// The lowest cell holding "10" or "20" (a file written by a move holds just one).
    std::optional<Cell> lastMove;
    bool operator==(const BoardFromFile&) const = default;
};

BoardFromFile boardFromCells(const Cells& cells);

/// The codes a save writes: "1"/"2" for every stone, "10"/"20" for the stone at lastMove.
Cells cellsFromBoard(const Board& board, std::optional<Cell> lastMove);

constexpr int kRecordLength = 128;
constexpr int kRecordCount = 108;
/// Longest text a record holds: the slot less its 16-bit length.
constexpr int kMaxTextBytes = kRecordLength - 2;
/// A whole game file: at least every record up to the one byte of the last (what a game's
/// first save writes), at most every slot in full.
constexpr int kMinFileBytes = (kRecordCount - 1) * kRecordLength + 1;
constexpr int kMaxFileBytes = kRecordCount * kRecordLength;

/// Every value a save writes / a load reads, record by record.
struct GameFileContents {
    uint8_t turnNumber = 0;     // record 1
    uint8_t currentPlayer = 0;  // record 2
    Cells cells;                // records 3..102
    std::string player1Name;    // 103
    std::string player2Name;    // 104
    std::string gameStatus;     // 105
    std::string gameStartTime;  // 106
    std::string message;        // 107
    uint8_t gameStyle = 0;      // 108

    bool operator==(const GameFileContents&) const = default;
};

/// Opening as the game does it: creates an empty file when missing, never truncates.
/// false when the path cannot be opened (bad name, missing folder, no access, a folder).
bool canOpenGameFile(const QString& path);

/// MakeMove's save: writes records 1..105, 107, 108 and 106 only when
/// turnNumber == 1 && currentPlayer == 2; keeps the old bytes of everything else; replaces
/// the file atomically (QSaveFile), so a failed write leaves the old file whole. Texts as
/// UTF-8 cut to 126 bytes on a character boundary. Returns false when the path cannot be
/// opened/written; stoneCount receives the number of non-empty cell codes once the path
/// has opened, and is left alone otherwise.
bool saveGameFile(const QString& path, const GameFileContents& game, int& stoneCount);

/// The load's read: every record (106 included; the loader uses it only at turn 1). Reading
/// past the end gives 0 / "". Texts read as UTF-8 when valid, else Windows-1252.
/// nullopt when the path cannot be opened. A missing file is created empty first.
std::optional<GameFileContents> loadGameFile(const QString& path);

/// Start-up's resume question reads record 104 alone.
std::optional<std::string> readPlayer2Name(const QString& path);

/// Pure codec over bytes. Any length decodes: missing records read 0 / "", a text length over
/// 126 reads only what its slot holds.
GameFileContents decodeGameFile(std::span<const unsigned char> bytes);

/// The file after a save over oldBytes: the written records carry their value followed by
/// zero padding; record 106 is written only with writeStartTime; every other byte (unwritten
/// records, the rest of slot 108, anything past it) keeps its old value. At least 13697 bytes.
std::vector<unsigned char> encodeGameFile(std::span<const unsigned char> oldBytes, const GameFileContents& game,
                                          bool writeStartTime);

}  // namespace kestrin::game
