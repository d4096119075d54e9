/*
 * Checks the reading and writing of .kgm game files against stored reference files and small byte
 * arrays made on the spot. Contents are encoded in memory and saved to disk, and both results must
 * equal the reference bytes; the same references are then decoded back, which holds writer and
 * reader to one layout of 128-byte records. Other tests cover files of the wrong length, text
 * encoding and cutting, paths that are missing or cannot be opened, and the translation between
 * cell codes and a board. No state is shared between tests: those that write files each use their
 * own temporary folder.
 */
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include "CellAt.h"
#include "game/GameFile.h"
#include "game/TextCodec.h"
#include "GameFiles.h"

using namespace kestrin::game;
using namespace kestrin::game::testing;

namespace {

// The span only views the vector's bytes, so the vector must outlive it. An empty vector gives an
// empty span, which stands for "no old file".
std::span<const unsigned char> span(const std::vector<unsigned char>& v) { return {v.data(), v.size()}; }

// Returns void because ASSERT_TRUE needs that; a failed open leaves this helper but does not stop
// the calling test. The QFile closes on return, so the bytes are on disk before the caller reads
// them.
void writeFile(const QString& path, const std::vector<unsigned char>& bytes)
{
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(reinterpret_cast<const char*>(bytes.data()), qint64(bytes.size()));
}

std::vector<unsigned char> fileBytes(const QString& path) { return readBytes(path.toStdString()); }

}  // namespace

// Each save, by encodeGameFile and by saveGameFile on a real file, must give the reference
// file byte for byte: zero padding in written slots, record 106 only at player 1's first
// save, old bytes kept where nothing is written, texts cut on a character boundary.
TEST(GameFile, SavesMatchReferenceFiles)
{
    // Here old is what the file holds before the save, empty for no file at all, and stones is the
    // count saveGameFile must report.
    struct Case {
        const char* file;
        GameFileContents game;
        std::vector<unsigned char> old;
        int stones;
    };
    const Case cases[] = {
        {"first_move.kgm", firstMove(), {}, 1},
        {"over_old_bytes.kgm", laterMove(), std::vector<unsigned char>(13900, 0xA5), 4},
        {"full_board.kgm", fullBoard(), {}, 100},
    };
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        const std::vector<unsigned char> expected = readBytes(dataPath(c.file));
        ASSERT_FALSE(expected.empty());
        // encodeGameFile is told whether this is player 1's first save, while saveGameFile has to
        // work it out from the contents. Turn 1 with player 2 to move means player 1 has just made
        // the first move.
        const bool first = c.game.turnNumber == 1 && c.game.currentPlayer == 2;
        EXPECT_EQ(encodeGameFile(span(c.old), c.game, first), expected);

        const QString path = dir.filePath(c.file);
        if (!c.old.empty())
            writeFile(path, c.old);
        // No save can count -1 stones, so a count that was not filled in shows up.
        int stones = -1;
        ASSERT_TRUE(saveGameFile(path, c.game, stones));
        EXPECT_EQ(stones, c.stones);
        EXPECT_EQ(fileBytes(path), expected);
    }
}

TEST(GameFile, ReadsReferenceFiles)
{
    // The file holds the texts already cut, so the expected values are shorter than what
    // fullBoard() supplies. Player 2's name is 1 + 41 × 3 = 124 bytes: a 42nd euro sign would need
    // 127, and a record has room for 126.
    GameFileContents full = fullBoard();
    full.player1Name = std::string(126, 'x');
    full.player2Name = "a" + repeat("€", 41);
    full.message = std::string(125, 'a');

    // The texts in this reference are Windows-1252, but they are expected as UTF-8, since decoding
    // converts them.
    GameFileContents legacy;
    legacy.turnNumber = 1;
    legacy.currentPlayer = 2;
    legacy.cells[0] = "10";
    legacy.player1Name = "Jörg";
    legacy.player2Name = "Renée";
    legacy.gameStartTime = "09:15:00";
    legacy.message = "Prost – 5 € für dich";

    // Decoding does not judge values: turn 255, player 7, style 9 and unknown cell codes come back
    // as stored. Making sense of them is left to code such as boardFromCells.
    GameFileContents nonsense;
    nonsense.turnNumber = 255;
    nonsense.currentPlayer = 7;
    // A text record is a two-byte length followed by 126 bytes of text, so a larger length is held
    // to 126 and the read does not run into the next record.
    for (int i : {0, 1, 2})  // lengths 0xFFFF, 200, 127: only the slot is read
        nonsense.cells[std::size_t(i)] = std::string(126, 'A');
    nonsense.cells[3] = "7";
    nonsense.cells[4] = "abc";
    nonsense.player1Name = "P1";
    nonsense.player2Name = "P2";
    nonsense.gameStatus = "x";
    nonsense.gameStyle = 9;

    const std::pair<const char*, GameFileContents> cases[] = {
        {"first_move.kgm", firstMove()},
        {"full_board.kgm", full},
        {"legacy_1252.kgm", legacy},
        {"nonsense.kgm", nonsense},
    };
    // The in-memory decoder, the file loader and the shortcut for player 2's name must agree on
    // the same bytes.
    for (const auto& [file, expected] : cases) {
        SCOPED_TRACE(file);
        const auto bytes = readBytes(dataPath(file));
        EXPECT_EQ(decodeGameFile(span(bytes)), expected);
        EXPECT_EQ(loadGameFile(QString::fromStdString(dataPath(file))), expected);
        EXPECT_EQ(readPlayer2Name(QString::fromStdString(dataPath(file))), expected.player2Name);
    }
}

// Files that end early or run on: what is missing reads 0 / "", a text reads as far as the
// bytes reach, and anything past record 108 is ignored.
TEST(GameFile, ReadsShortAndOversizeFiles)
{
    const auto golden = readBytes(dataPath("first_move.kgm"));
    // The count n must not exceed the size of golden, or the end iterator would lie outside the
    // vector.
    auto cut = [&](std::size_t n) { return std::vector<unsigned char>(golden.begin(), golden.begin() + long(n)); };
    auto firstMoveWith = [](auto change) {
        GameFileContents g = firstMove();
        change(g);
        return g;
    };
    std::vector<unsigned char> oversize = golden;
    oversize.resize(20000, 0x5A);

    // 13696 is 107 × 128, so that cut loses just the style byte. The cut at 102 × 128 + 1 keeps
    // the cells, the turn and the player to move, plus a single byte of the next record, which is
    // not even a whole length and so yields no text.
    const std::pair<std::vector<unsigned char>, GameFileContents> cases[] = {
        {{}, GameFileContents{}},
        {cut(13696), firstMoveWith([](GameFileContents& g) { g.gameStyle = 0; })},
        {cut(106 * 128 + 5), firstMoveWith([](GameFileContents& g) {
             // Five bytes of the message record are two of length and three of text, so "Good
             // luck!" reads as "Goo" although the length asks for more.
             g.message = "Goo";
             g.gameStyle = 0;
         })},
        {cut(102 * 128 + 1),
         [] {
             GameFileContents g;
             g.turnNumber = 1;
             g.currentPlayer = 2;
             g.cells[44] = "10";
             return g;
         }()},
        {oversize, firstMove()},
    };
    for (const auto& [bytes, expected] : cases) {
        SCOPED_TRACE(bytes.size());
        EXPECT_EQ(decodeGameFile(span(bytes)), expected);
    }
}

// UTF-8 only when it is strictly valid; anything else is an older Windows-1252 text.
TEST(GameFile, TextsFallBackToWindows1252)
{
    // The choice is made for the whole text, not byte by byte: a single invalid sequence makes
    // every byte read as Windows-1252. Byte 0x81, which has no character there, becomes U+0081
    // instead of being dropped.
    const std::pair<std::string, std::string> cases[] = {
        {"Zoë € 🙂", "Zoë € 🙂"},
        {"caf\xE9", "café"},
        {"\x80\x81\x9F", "€\u0081Ÿ"},
        {"\xC0\xAF", "À¯"},                 // overlong "/"
        {"\xED\xA0\x80", "í\u00A0€"},       // a surrogate
        {"\xF4\x90\x80\x80", "ô\u0090€€"},  // above U+10FFFF
        {"na\xC3", "naÃ"},                  // cut short
    };
    for (const auto& [bytes, expected] : cases)
        EXPECT_EQ(decodeFileText(bytes), expected) << bytes;
}

TEST(GameFile, CutsTextsOnCharacterBoundaries)
{
    const std::string emoji = "🙂";  // four bytes
    // Room is 126 bytes. 123 + 4 = 127 does not fit, so the whole emoji goes and 123 remain; 122 +
    // 4 fits exactly and just the "z" is lost.
    const std::pair<std::string, std::size_t> cases[] = {
        {std::string(126, 'm'), 126},         {std::string(127, 'm'), 126},
        {std::string(123, 'm') + emoji, 123}, {std::string(122, 'm') + emoji + "z", 126},
        {std::string(124, 'm') + "é", 126},   {std::string(125, 'm') + "é", 125},
    };
    for (const auto& [text, length] : cases) {
        GameFileContents g;
        g.message = text;
        const auto bytes = encodeGameFile({}, g, false);
        // The message record starts at byte 106 × 128, low byte of the length first. Lengths here
        // stay below 256, so that one byte holds the full value.
        EXPECT_EQ(bytes[106 * 128], length);
        EXPECT_EQ(decodeGameFile(span(bytes)).message, text.substr(0, length));
    }
}

// A game whose path changed after turn 1 never writes record 106 to the new file.
TEST(GameFile, LaterSaveToFreshPathHasNoStartTime)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("moved.kgm");
    int stones = 0;
    ASSERT_TRUE(saveGameFile(path, laterMove(), stones));
    const auto bytes = fileBytes(path);
    // 107 records of 128 bytes and one style byte: leaving record 106 unwritten does not shorten
    // the file, because later records are still written at their fixed places.
    ASSERT_EQ(bytes.size(), 13697u);
    EXPECT_TRUE(
        std::all_of(bytes.begin() + 105 * 128, bytes.begin() + 106 * 128, [](unsigned char b) { return b == 0; }));
    const auto loaded = loadGameFile(path);
    ASSERT_TRUE(loaded);
    EXPECT_EQ(loaded->gameStartTime, "");
    EXPECT_EQ(loaded->message, laterMove().message);
}

TEST(GameFile, MissingFileIsCreatedEmptyAndExistingOneNeverTruncated)
{
    QTemporaryDir dir;
    const QString loaded = dir.filePath("a.kgm");
    // A missing file is not an error for the loader. It is created, has no bytes, and so decodes
    // to the default contents.
    EXPECT_EQ(loadGameFile(loaded), GameFileContents{});
    EXPECT_TRUE(QFileInfo(loaded).isFile());
    EXPECT_EQ(readPlayer2Name(dir.filePath("b.kgm")), "");
    EXPECT_TRUE(QFileInfo(dir.filePath("b.kgm")).isFile());

    const QString existing = dir.filePath("c.kgm");
    writeFile(existing, readBytes(dataPath("first_move.kgm")));
    // The check opens the file for real, which creates a missing one with size 0 but must leave an
    // existing one's bytes alone.
    EXPECT_TRUE(canOpenGameFile(existing));
    EXPECT_TRUE(canOpenGameFile(dir.filePath("d.kgm")));
    EXPECT_EQ(fileBytes(existing), readBytes(dataPath("first_move.kgm")));
    EXPECT_EQ(QFileInfo(dir.filePath("d.kgm")).size(), 0);
}

// A path that cannot be opened changes nothing: no file appears, the count stays.
TEST(GameFile, UnopenablePathsFailWithoutSideEffects)
{
    QTemporaryDir dir;
    ASSERT_TRUE(QDir(dir.path()).mkdir("folder.kgm"));
    // An empty path, a missing parent folder, a folder with the right extension, and a device. The
    // last can be opened and written, so being able to open a path is not enough: it must be a
    // regular file.
    const QString paths[] = {
        QString(),
        dir.filePath("no such folder/game.kgm"),
        dir.filePath("folder.kgm"),
        QStringLiteral("/dev/null"),
    };
    for (const QString& path : paths) {
        SCOPED_TRACE(path.toStdString());
        EXPECT_FALSE(canOpenGameFile(path));
        // An unlikely starting value, so that any write to the count on failure is noticed.
        int stones = -7;
        EXPECT_FALSE(saveGameFile(path, firstMove(), stones));
        EXPECT_EQ(stones, -7);
        EXPECT_FALSE(loadGameFile(path));
        EXPECT_FALSE(readPlayer2Name(path));
    }
    EXPECT_FALSE(QFileInfo::exists(dir.filePath("no such folder")));
    EXPECT_TRUE(QFileInfo(dir.filePath("folder.kgm")).isDir());
    EXPECT_TRUE(QDir(dir.filePath("folder.kgm")).isEmpty());
}

// The cell codes are the file's business alone: every code reads as a stone or an empty cell,
// and the newest stone is the one marked "10"/"20".
TEST(GameFile, CellCodesReadAsStonesAndTheLastMove)
{
    struct Case {
        const char* code;
        Stone stone;
        bool lastMove;
    };
    // Codes are matched whole, with no trimming and no number parsing: " 1" and "100" are empty
    // cells. "11" and "22" are stones but do not mark the last move.
    const Case cases[] = {
        {"", Stone::Empty, false},   {"1", Stone::Red, false},     {"2", Stone::Blue, false},
        {"10", Stone::Red, true},    {"20", Stone::Blue, true},    {"11", Stone::Red, false},
        {"22", Stone::Blue, false},  {"12", Stone::Empty, false},  {"01", Stone::Empty, false},
        {" 1", Stone::Empty, false}, {"100", Stone::Empty, false}, {"x", Stone::Empty, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.code);
        Cells cells;
        cells[37] = c.code;
        const BoardFromFile read = boardFromCells(cells);
        Board expected{};
        expected[37] = c.stone;
        EXPECT_EQ(read.board, expected);
        // A last move is reported just for the codes "10" and "20"; a plain stone gives nullopt.
        EXPECT_EQ(read.lastMove, c.lastMove ? std::optional(cellAt(37)) : std::nullopt);
    }

    // Two marked stones (only a crafted file has them): the lower one is the last move.
    Cells two;
    two[80] = "10";
    two[3] = "20";
    EXPECT_EQ(boardFromCells(two).lastMove, cellAt(3));

    // Written back, every stone is plain but the last move's.
    Board board{};
    board[0] = Stone::Red;
    board[5] = Stone::Blue;
    board[99] = Stone::Blue;
    Cells written;
    written[0] = "1";
    written[5] = "2";
    written[99] = "20";
    EXPECT_EQ(cellsFromBoard(board, cellAt(99)), written);
    // With no last move given, cell 99 loses its mark and is written as a plain "2".
    written[99] = "2";
    EXPECT_EQ(cellsFromBoard(board, std::nullopt), written);
    // The board survives the round trip even without a mark; only the knowledge of the last move
    // is lost.
    EXPECT_EQ(boardFromCells(written).board, board);
}
