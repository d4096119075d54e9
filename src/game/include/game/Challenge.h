#pragma once
/// The first mail of a Mail game as the invited player's inbox holds it, and the short mail
/// that declines it. The subjects and the body are read by the other player's program, so
/// they are never translated and live here alone.

#include <QString>

#include <cstddef>
#include <optional>
#include <span>

namespace kestrin::game {

struct GameFileContents;

/// Which game a challenge opens: its start time, which names it in every later subject, and
/// the challenger (player 1) as the file names them.
struct Challenge {
    QString startTime;
    QString challengerName;
    bool operator==(const Challenge&) const = default;
};

/// The subject of the first mail of a game.
QString challengeSubject(const QString& challengerName, const QString& startTime);
/// The words every challenge's subject begins with, for a search of the inbox.
QString challengeSubjectOpening();

/// The start time a challenge's subject names, or nothing when the subject is not one. The
/// name may itself hold ", Game: ", so the time is what follows the last of them.
std::optional<QString> challengeSubjectStartTime(const QString& subject);

/// The challenge a received game file is: player 1's first move of a Mail game, that is turn 1
/// with player 2 to move and exactly one stone on the board, player 1's, marked as the last
/// move, with every record as a save writes it (no status, known cell codes), a challenger's
/// name and a start time that can name the game in a subject (no control characters).
/// Nothing for any other file.
std::optional<Challenge> challengeIn(const GameFileContents& file);
/// The same for a file's bytes, which must also have the size a game file can have.
std::optional<Challenge> challengeIn(std::span<const unsigned char> bytes);

/// The mail that declines a challenge. It carries no game file, so the challenger's game file
/// stays as it is; its subject names the game like every later mail, so the challenger's scan
/// for the reply sees it too.
QString declineSubject(const QString& startTime);
/// `declinerName` goes in as one plain line.
QString declineBody(const QString& declinerName, const QString& startTime);
/// Whether a mail's subject declines the game of `startTime`.
bool isDeclineFor(const QString& subject, const QString& startTime);

}  // namespace kestrin::game
