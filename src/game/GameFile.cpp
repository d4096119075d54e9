#include "game/GameFile.h"

#include <algorithm>

#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

#include "game/TextCodec.h"

namespace kestrin::game {
namespace {

// Records of the file, counted from 1 as the format counts them.
constexpr int kTurnRecord = 1;
constexpr int kPlayerRecord = 2;
constexpr int kFirstCellRecord = 3;
constexpr int kPlayer1Record = 103;
constexpr int kPlayer2Record = 104;
constexpr int kStatusRecord = 105;
constexpr int kStartTimeRecord = 106;
constexpr int kMessageRecord = 107;
constexpr int kStyleRecord = 108;
constexpr std::size_t kFullSize = std::size_t{kRecordCount} * kRecordLength;
// The last value is record 108's byte, so a saved file is never shorter than this.
constexpr std::size_t kMinSavedSize = std::size_t{kStyleRecord - 1} * kRecordLength + 1;

constexpr std::size_t offsetOf(int record) { return std::size_t(record - 1) * kRecordLength; }

uint8_t readByte(std::span<const unsigned char> bytes, int record)
{
    const std::size_t at = offsetOf(record);
    return at < bytes.size() ? bytes[at] : 0;
}

// A text record as far as the bytes reach: a missing length byte counts as 0, and a length
// beyond the slot reads only what the slot holds.
std::string readText(std::span<const unsigned char> bytes, int record)
{
    const std::size_t at = offsetOf(record);
    if (at >= bytes.size())
        return {};
    const std::size_t lo = bytes[at];
    const std::size_t hi = at + 1 < bytes.size() ? bytes[at + 1] : 0;
    const std::size_t available = bytes.size() > at + 2 ? bytes.size() - (at + 2) : 0;
    const std::size_t length = std::min({lo | (hi << 8), std::size_t{kMaxTextBytes}, available});
    const auto* text = reinterpret_cast<const char*>(bytes.data() + at + 2);
    return decodeFileText(std::string_view(text, length));
}

void writeByte(std::vector<unsigned char>& out, int record, uint8_t value, bool zeroPadding)
{
    const std::size_t at = offsetOf(record);
    out[at] = value;
    if (zeroPadding)
        std::fill(out.begin() + long(at) + 1, out.begin() + long(at) + kRecordLength, 0);
}

void writeText(std::vector<unsigned char>& out, int record, const std::string& value)
{
    const std::size_t at = offsetOf(record);
    const std::string_view text = cutUtf8(value, kMaxTextBytes);
    auto slot = out.begin() + long(at);
    std::fill(slot, slot + kRecordLength, 0);
    slot[0] = static_cast<unsigned char>(text.size() & 0xFF);
    slot[1] = static_cast<unsigned char>(text.size() >> 8);
    std::copy(text.begin(), text.end(), slot + 2);
}

// Folders, devices and pipes are no game files; refusing them up front also keeps a read
// from blocking or running on without end.
bool isUsablePath(const QString& path, const QFileInfo& info)
{
    return !path.isEmpty() && (!info.exists() || info.isFile());
}

// Opens for reading as the game does: read/write, creating a missing file and truncating
// nothing; a file the user may only read still loads.
bool openForReading(QFile& file)
{
    const QFileInfo info(file.fileName());
    if (!isUsablePath(file.fileName(), info))
        return false;
    if (file.open(QIODevice::ReadWrite))
        return true;
    return info.exists() && file.open(QIODevice::ReadOnly);
}

std::span<const unsigned char> asBytes(const QByteArray& data)
{
    return {reinterpret_cast<const unsigned char*>(data.constData()), std::size_t(data.size())};
}

}  // namespace

BoardFromFile boardFromCells(const Cells& cells)
{
    BoardFromFile out;
    for (int i = 0; i < kCellCount; ++i) {
        const std::string& code = cells[std::size_t(i)];
        Stone& stone = out.board[std::size_t(i)];
        if (code == "1" || code == "10" || code == "11")
            stone = Stone::Red;
        else if (code == "2" || code == "20" || code == "22")
            stone = Stone::Blue;
        if (!out.lastMove && (code == "10" || code == "20"))
            out.lastMove = Cell::fromIndex(i);
    }
    return out;
}

Cells cellsFromBoard(const Board& board, std::optional<Cell> lastMove)
{
    Cells cells;
    for (int i = 0; i < kCellCount; ++i) {
        const int owner = ownerOf(board[std::size_t(i)]);
        if (owner == 0)
            continue;
        std::string code(1, char('0' + owner));
        if (lastMove && lastMove->index() == i)
            code += '0';
        cells[std::size_t(i)] = std::move(code);
    }
    return cells;
}

GameFileContents decodeGameFile(std::span<const unsigned char> bytes)
{
    GameFileContents game;
    game.turnNumber = readByte(bytes, kTurnRecord);
    game.currentPlayer = readByte(bytes, kPlayerRecord);
    for (int cell = 0; cell < kCellCount; ++cell)
        game.cells[std::size_t(cell)] = readText(bytes, kFirstCellRecord + cell);
    game.player1Name = readText(bytes, kPlayer1Record);
    game.player2Name = readText(bytes, kPlayer2Record);
    game.gameStatus = readText(bytes, kStatusRecord);
    game.gameStartTime = readText(bytes, kStartTimeRecord);
    game.message = readText(bytes, kMessageRecord);
    game.gameStyle = readByte(bytes, kStyleRecord);
    return game;
}

std::vector<unsigned char> encodeGameFile(std::span<const unsigned char> oldBytes, const GameFileContents& game,
                                          bool writeStartTime)
{
    std::vector<unsigned char> out(oldBytes.begin(), oldBytes.end());
    if (out.size() < kMinSavedSize)
        out.resize(kMinSavedSize, 0);
    writeByte(out, kTurnRecord, game.turnNumber, true);
    writeByte(out, kPlayerRecord, game.currentPlayer, true);
    for (int cell = 0; cell < kCellCount; ++cell)
        writeText(out, kFirstCellRecord + cell, game.cells[std::size_t(cell)]);
    writeText(out, kPlayer1Record, game.player1Name);
    writeText(out, kPlayer2Record, game.player2Name);
    writeText(out, kStatusRecord, game.gameStatus);
    if (writeStartTime)
        writeText(out, kStartTimeRecord, game.gameStartTime);
    writeText(out, kMessageRecord, game.message);
    // The rest of the last slot is left as it was: the file keeps its length.
    writeByte(out, kStyleRecord, game.gameStyle, false);
    return out;
}

bool canOpenGameFile(const QString& path)
{
    QFile file(path);
    if (!isUsablePath(path, QFileInfo(path)))
        return false;
    return file.open(QIODevice::ReadWrite);
}

bool saveGameFile(const QString& path, const GameFileContents& game, int& stoneCount)
{
    const QFileInfo info(path);
    if (!isUsablePath(path, info))
        return false;
    QByteArray old;
    if (info.exists()) {
        // The save replaces the file, so a file the user made read-only must refuse it.
        QFile current(path);
        if (!info.isWritable() || !current.open(QIODevice::ReadOnly))
            return false;
        old = current.readAll();
        if (current.error() != QFileDevice::NoError)
            return false;
    }

    // Written beside the old file and renamed over it on commit: a crash or a full disk
    // leaves the old game whole.
    QSaveFile out(path);
    if (!out.open(QIODevice::WriteOnly))
        return false;
    stoneCount =
        int(std::count_if(game.cells.begin(), game.cells.end(), [](const std::string& code) { return !code.empty(); }));
    const bool writeStartTime = game.turnNumber == 1 && game.currentPlayer == 2;
    const std::vector<unsigned char> bytes = encodeGameFile(asBytes(old), game, writeStartTime);
    if (out.write(reinterpret_cast<const char*>(bytes.data()), qint64(bytes.size())) != qint64(bytes.size()))
        return false;
    return out.commit();
}

std::optional<GameFileContents> loadGameFile(const QString& path)
{
    QFile file(path);
    if (!openForReading(file))
        return std::nullopt;
    const QByteArray data = file.read(qint64(kFullSize));
    return decodeGameFile(asBytes(data));
}

std::optional<std::string> readPlayer2Name(const QString& path)
{
    QFile file(path);
    if (!openForReading(file))
        return std::nullopt;
    const std::size_t at = offsetOf(kPlayer2Record);
    if (file.size() <= qint64(at))
        return std::string();
    if (!file.seek(qint64(at)))
        return std::nullopt;
    // Read the slot alone, and decode it as record 1 of that slice.
    const QByteArray slot = file.read(kRecordLength);
    return readText(asBytes(slot), 1);
}

}  // namespace kestrin::game
