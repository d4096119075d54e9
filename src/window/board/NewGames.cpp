#include "window/board/NewGames.h"

#include "game/TurnText.h"
#include "window/board/BoardView.h"
#include "window/board/ComputerMove.h"
#include "window/tray/IconTray.h"
#include "window/dialogs/LclNewGame.h"
#include "window/dialogs/NewGame.h"
#include "window/dialogs/NewGame2.h"
#include "window/app/Tags.h"
#include "window/app/TheGame.h"
#include "window/options/TheOptions.h"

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

void showDialog(QWidget& dialog)
{
    dialog.show();
    dialog.raise();
    dialog.activateWindow();
}

}  // namespace

void connectPlay(TheGame& game)
{
    QObject::connect(game.Btn_New(), &QPushButton::clicked, &game, [&game] { Btn_New_Click(game); });
    NewGame2& invitation = game.newGame2();
    QObject::connect(invitation.okButton(), &QPushButton::clicked, &game, [&game] { acceptInvitation(game); });
    QObject::connect(invitation.cancelButton(), &QPushButton::clicked, &game,
                     [&game] { declineInvitation(game); });
    game.setComputerMove([&game] { ComputerMove(game); });
    // The first mail carries the typed message only when the player has changed it.
    game.setPersonalMessage([&game]() -> std::optional<QString> {
        const QPlainTextEdit* message = game.newGame().messageEdit();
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
        game::GameModel& model = game.model();
        model.newGame(game::GameStyle::SinglePlayer, QStringLiteral("You"), QStringLiteral("The Computer"),
                      model.startTime());
        boardReset(game);
        game.Lbl_Player()->setText(turnLabel(model.player1Name(), true));
        startDisplay(game);
    } else {
        showDialog(game.lclNewGame());
    }
}

void boardReset(TheGame& game)
{
    // The model's new game has emptied and opened the board; the cells and the token show.
    game.board()->setCellsEnabled(true);
    game.board()->setTokenShown(true);
}

void startDisplay(TheGame& game)
{
    game.Lbl_Turn()->setText(QStringLiteral("Turn# ") + QString::number(game.model().turnNumber()));
    game.Lbl_Turn()->show();
    game.Lbl_Player()->show();
    game.Label1()->setText(kRuleText);
    game.Btn_LoadGame()->setEnabled(true);
    IconTray& tray = game.IcoTry();
    tray.setTipText(QStringLiteral("Kestrin'"));
    tray.setIcon(game.windowIcon());
    tray.Update();
    game.setEnabled(true);
    game.lblSleep()->hide();
}

void acceptInvitation(TheGame& game)
{
    NewGame2& dialog = game.newGame2();
    game::GameModel& model = game.model();
    model.acceptInvitation(dialog.nameEdit()->text());
    // This player's moves go to the inviting player's address.
    game.optionsModel().setOpponentAddress(dialog.opponentAddressEdit()->text());
    game.Lbl_Player()->setText(turnLabel(model.player2Name(), false));
    game.Lbl_Player()->show();
    game.Label1()->setText(kRuleText);
    game.setEnabled(true);
    IconTray& tray = game.IcoTry();
    tray.setIcon(game.windowIcon());
    tray.Update();
    dialog.hide();
    game.lblSleep()->hide();
}

void declineInvitation(TheGame& game)
{
    NewGame2& dialog = game.newGame2();
    game.Lbl_Player()->setText(QString());
    game.Lbl_Turn()->setText(QString());
    game.board()->setTokenShown(false);
    game.model().declineInvitation();
    game.board()->setCellsEnabled(true);
    game.setEnabled(true);
    dialog.hide();
}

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
