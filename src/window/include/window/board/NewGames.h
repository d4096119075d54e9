#pragma once
/// Starting a new game from the main window: the New button by game style, the board reset and
/// start display the three ways of starting share, and the invited player's answer.

#include <QLocale>
#include <QString>
#include <QTime>

namespace kestrin::window {

class TheGame;

/// Hooks the New button, the invitation dialog's buttons, the computer's answer, the Mail
/// dialog's first message and the settings store into the main window. Called once by it.
void connectPlay(TheGame& game);

/// The click of Btn_New: Mail opens the Mail dialog, Single Player starts at once, anything
/// else opens the Local dialog. The main window stays disabled while a dialog is open.
void Btn_New_Click(TheGame& game);

/// Shows the board of a new game (the model's new game has emptied and opened it): every cell
/// reacts to the pointer and the turn token shows.
void boardReset(TheGame& game);
/// The turn counter and labels, the rule text, Load enabled, the idle tray icon, the window
/// enabled and the clean board as its background.
void startDisplay(TheGame& game);

/// The invited player accepts: their name and the inviting player's address are taken, and
/// the board opens for their first move.
void acceptInvitation(TheGame& game);
/// The invited player declines: an empty board without tokens or turn texts; nothing is sent.
void declineInvitation(TheGame& game);

/// A time of day as the locale writes it with seconds and without a time zone ("14:03:27");
/// it names a Mail game from its start on.
QString timeOfDayText(const QTime& time = QTime::currentTime(), const QLocale& locale = QLocale::system());
/// A locale's long time format with its time-zone fields taken out.
QString timeFormatWithoutZone(const QString& format);

}  // namespace kestrin::window
