/*
 * Starts games: it wires the New button, the invitation dialog and the play callbacks to the
 * window, then brings each way of starting to its first move. New disables the window; in
 * single-player style boardReset empties the board, the state is filled in and startDisplay
 * enables the window again, while the mail and local styles carry on in their own dialogs. An
 * invited player accepts or declines, and both answers close the invitation and enable the window.
 * Two helpers at the end give a time of day without its zone.
 */
#include "window/NewGames.h"

#include "game/TurnText.h"
#include "window/ComputerMove.h"
#include "window/IconTray.h"
#include "window/ImageControl.h"
#include "window/LclNewGame.h"
#include "window/NewGame.h"
#include "window/NewGame2.h"
#include "window/Shapes.h"
#include "window/Tags.h"
#include "window/TheGame.h"
#include "window/TheOptions.h"

#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpression>

namespace kestrin::window {
namespace {

const QString kRuleText = QStringLiteral("The first player to get 5 in a row wins.");

QString turnLabel(const QString& name, bool allowYou)
{
    return QString::fromStdString(game::TurnLabelText(name.toStdString(), allowYou));
}

// Code and picture are cleared together: MakeMove judges a cell free by its code, while the player
// goes by the picture.
void clearCells(TheGame& game)
{
    for (int i = 0; i < game::kCellCount; ++i) {
        game.Blue(i)->setEnabled(true);
        game.setCellCode(i, QString());
        game.Blue(i)->setPictureFrom(*game.Gray());
    }
}

void showDialog(QWidget& dialog)
{
    dialog.show();
    dialog.raise();
    dialog.activateWindow();
}

}  // namespace

// Called from TheGame's constructor once the dialogs exist, because the invitation's buttons are
// connected at once; a second call would double the connections.
void connectPlay(TheGame& game)
{
    QObject::connect(game.Btn_New(), &QPushButton::clicked, &game, [&game] { Btn_New_Click(game); });
    NewGame2& invitation = game.newGame2();
    QObject::connect(invitation.Btn_OK(), &QPushButton::clicked, &game, [&game] { acceptInvitation(game); });
    QObject::connect(invitation.Btn_Cancel(), &QPushButton::clicked, &game,
                     [&game] { declineInvitation(game); });
    game.setComputerMove([&game] { ComputerMove(game); });
    // The first mail carries the typed message only when the player has changed it.
    game.setPersonalMessage([&game]() -> std::optional<QString> {
        const QPlainTextEdit* message = game.newGame().Txt_OppMsg();
        if (tag(message).isEmpty())
            return std::nullopt;
        return message->toPlainText();
    });
    game.setNumberSettingWriter([&game](const QString& name, int32_t value) {
        game.settingsStore().writeNumber(name, value);
    });
}

void Btn_New_Click(TheGame& game)
{
    game.setEnabled(false);
    const settings::OptionsModel& options = game.optionsModel();
    if (options.isMailGame()) {
        showDialog(game.newGame());
    } else if (options.gameStyle() == settings::GameStyle::SinglePlayer) {
        GameState& s = game.state();
        s.Player1Name = QStringLiteral("You");
        // MakeMove compares Player2Name with this exact text, so the spelling has to stay the same
        // in both places.
        s.Player2Name = QStringLiteral("The Computer");
        boardReset(game);
        s.CurrentPlayer = 1;
        s.TurnNumber = 1;
        game.Lbl_Player()->setText(turnLabel(s.Player1Name, true));
        startDisplay(game);
    } else {
        showDialog(game.lclNewGame());
    }
}

void boardReset(TheGame& game)
{
    game.setGameStatus(QString());
    game.Line1()->hide();
    clearCells(game);
    // MakeMove refuses a click while the marker is hidden, and then takes a visible win line to
    // mean that the game is over, so a new game needs Line1 hidden and the marker shown.
    game.Marker()->show();
    game.Red(0)->show();
    game.Blue(100)->show();
    game.Red(0)->raise();   // player 1 moves first
}

void startDisplay(TheGame& game)
{
    game.Lbl_Turn()->setText(QStringLiteral("Turn# ") + QString::number(game.state().TurnNumber));
    game.Lbl_Turn()->show();
    game.Lbl_Player()->show();
    game.Label1()->setText(kRuleText);
    // MakeMove turns Load off when it starts to scan for a mail reply, and ends a move outside
    // mail games by pressing Load, which does nothing on a disabled button.
    game.Btn_LoadGame()->setEnabled(true);
    IconTray& tray = game.IcoTry();
    tray.setTipText(QStringLiteral("Kestrin'"));
    tray.setIcon(game.windowIcon());
    tray.Update();
    game.setEnabled(true);
    game.lblSleep()->hide();
    // SnapshotBoard grabs the played stones into the background, so the clean board has to be put
    // back or they would stay in the picture.
    game.setBackground(game.picRestore()->pixmap());
}

void acceptInvitation(TheGame& game)
{
    NewGame2& dialog = game.newGame2();
    GameState& s = game.state();
    s.Player2Name = dialog.Txt_P2Name()->text();
    s.UserName = s.Player2Name;
    // This player's moves go to the inviting player's address.
    game.optionsModel().setOpponentAddress(dialog.Txt_OppMail()->text());
    game.Lbl_Player()->setText(turnLabel(s.Player2Name, false));
    game.Lbl_Player()->show();
    game.Blue(100)->raise();
    // The invited player is player 2: the next move writes "20" into its cell, and MakeMove then
    // counts the turn up.
    s.CurrentPlayer = 2;
    game.Marker()->show();
    game.Label1()->setText(kRuleText);
    game.setEnabled(true);
    IconTray& tray = game.IcoTry();
    tray.setIcon(game.windowIcon());
    tray.Update();
    setTag(&dialog, QString());
    dialog.hide();
    game.lblSleep()->hide();
    game.setBackground(game.picRestore()->pixmap());
}

void declineInvitation(TheGame& game)
{
    NewGame2& dialog = game.newGame2();
    game.Lbl_Player()->setText(QString());
    game.Lbl_Turn()->setText(QString());
    game.Blue(100)->hide();
    game.Red(0)->hide();
    clearCells(game);
    setTag(&dialog, QString());
    game.setEnabled(true);
    dialog.hide();
}

// Used for a QTime, which carries no zone to print. For example, "HH:mm:ss (t)" first loses its t,
// then the empty brackets, and trimming the blank left over gives "HH:mm:ss".
QString timeFormatWithoutZone(const QString& format)
{
    // Field letters outside quotes are format; quoted text is kept as it stands.
    QString out;
    bool quoted = false;
    for (qsizetype i = 0; i < format.size(); ++i) {
        const QChar c = format.at(i);
        if (c == u'\'') {
            quoted = !quoted;
            out += c;
        } else if (!quoted && c == u't') {
            continue;
        } else {
            out += c;
        }
    }
    // What stood around the zone: empty brackets, doubled or trailing blanks.
    static const QRegularExpression emptyBrackets(QStringLiteral("[(\\[]\\s*[)\\]]"));
    static const QRegularExpression blanks(QStringLiteral("\\s{2,}"));
    out.replace(emptyBrackets, QString());
    out.replace(blanks, QStringLiteral(" "));
    return out.trimmed();
}

QString timeOfDayText(const QTime& time, const QLocale& locale)
{
    return locale.toString(time, timeFormatWithoutZone(locale.timeFormat(QLocale::LongFormat)));
}

}  // namespace kestrin::window
