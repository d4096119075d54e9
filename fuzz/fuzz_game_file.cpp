// Any bytes are a game file to the reader. Besides not crashing, a save over them must keep
// what it does not write, and its result must read back as what was saved.
#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <span>

#include "game/GameFile.h"
#include "game/TextCodec.h"

using namespace kestrin::game;

namespace {

void check(bool ok)
{
    if (!ok)
        std::abort();
}

std::string cut(const std::string& text) { return std::string(cutUtf8(text, kMaxTextBytes)); }

// What a save of `game` is expected to read back as: every text at most one slot long.
GameFileContents asSaved(GameFileContents game)
{
    for (auto& code : game.cells)
        code = cut(code);
    for (std::string* text :
         {&game.player1Name, &game.player2Name, &game.gameStatus, &game.gameStartTime, &game.message})
        *text = cut(*text);
    return game;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::span<const unsigned char> in(data, size);
    const GameFileContents game = decodeGameFile(in);
    for (const auto& code : game.cells)
        check(isValidUtf8(code));
    for (const std::string* text :
         {&game.player1Name, &game.player2Name, &game.gameStatus, &game.gameStartTime, &game.message})
        check(isValidUtf8(*text));

    for (bool startTime : {false, true}) {
        const std::vector<unsigned char> out = encodeGameFile(in, game, startTime);
        constexpr std::size_t lastValue = 107 * kRecordLength;
        check(out.size() == std::max(size, lastValue + 1));
        // Past record 108's byte, and in record 106 when it is not written, the old bytes stay.
        if (size > lastValue + 1)
            check(std::equal(in.begin() + lastValue + 1, in.end(), out.begin() + lastValue + 1));
        if (!startTime) {
            for (std::size_t i = 105 * kRecordLength; i < 106 * kRecordLength; ++i)
                check(out[i] == (i < size ? in[i] : 0));
        }

        GameFileContents expected = asSaved(game);
        const GameFileContents back = decodeGameFile(out);
        if (!startTime) {
            // Record 106 is the old slot, read as before unless the old file ended inside it.
            if (size <= 105 * kRecordLength || size >= 106 * kRecordLength)
                check(back.gameStartTime == game.gameStartTime);
            expected.gameStartTime = back.gameStartTime;
        }
        check(back == expected);
        // Saving what was read changes nothing more.
        check(encodeGameFile(out, back, startTime) == out);
    }
    return 0;
}
