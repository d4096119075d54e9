#pragma once
/// Which mail in the inbox is the opponent's reply to the game on the board.

#include <QString>

namespace kestrin::game {

struct GameFileContents;

/// A mail's subject names the game when the game's start time occurs in it at or after its
/// 14th character: both subjects a move is mailed with put it there, so a mail whose first
/// words merely contain the time does not count. An empty start time names no game.
bool subjectNamesGame(const QString& subject, const QString& startTime);

/// A received game file is the reply to the game on the board when it continues it: the same
/// game (start time), every stone of the board still in place and exactly one stone more, the
/// opponent's (the player the board waits for); the next turn number with the local player to
/// move; a Mail game between the same players (the invited player's own name may first come
/// with the answer to the challenge); and a status that agrees with its board (a winner only
/// with the five on it). Older files of the same game (the challenge itself, a move mailed
/// twice, a reply whose deletion failed), files of other games and files that would turn the
/// game into something else are not.
bool continuesGame(const GameFileContents& onBoard, const GameFileContents& received);

}  // namespace kestrin::game
