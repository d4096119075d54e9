#include "window/board/NewGames.h"

#include "game/GameModel.h"
#include "game/TurnText.h"
#include "session/GameSession.h"
#include "window/app/MainControls.h"
#include "window/board/BoardView.h"
#include "window/dialogs/LocalGameDialog.h"
#include "window/dialogs/MailGameDialog.h"
#include "window/dialogs/InvitationDialog.h"
#include "window/tray/TrayPresenter.h"

#include <settings/OptionsModel.h>

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpression>

namespace kestrin::window {
namespace {

QString ruleText() { return QCoreApplication::translate("NewGameFlow", "The first player to get 5 in a row wins."); }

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

NewGameFlow::NewGameFlow(QWidget& window, const MainControls& controls, game::GameModel& model,
                         settings::OptionsModel& options, TrayPresenter& tray, OnFirstUse<MailGameDialog>& mailDialog,
                         OnFirstUse<LocalGameDialog>& localDialog, OnFirstUse<InvitationDialog>& invitation,
                         session::GameSession& session)
    : m_window(window), m_controls(controls), m_model(model), m_options(options), m_tray(tray),
      m_mailDialog(mailDialog), m_localDialog(localDialog), m_invitation(invitation), m_session(session)
{}

void NewGameFlow::newClicked()
{
    m_window.setEnabled(false);
    if (m_options.isMailGame()) {
        showDialog(m_mailDialog.get());
    } else if (m_options.gameStyle() == settings::GameStyle::SinglePlayer) {
        m_model.newGame(game::GameStyle::SinglePlayer, QStringLiteral("You"), QStringLiteral("The Computer"),
                        m_model.startTime());
        boardReset();
        m_controls.playerLabel->setText(turnLabel(m_model.player1Name(), true));
        startDisplay();
    } else {
        showDialog(m_localDialog.get());
    }
}

void NewGameFlow::boardReset()
{
    // The model's new game has emptied and opened the board; the cells and the token show.
    m_controls.board->setCellsEnabled(true);
    m_controls.board->setTokenShown(true);
}

void NewGameFlow::startDisplay()
{
    m_controls.turnLabel->setText(tr("Turn# ") + QString::number(m_model.turnNumber()));
    m_controls.turnLabel->show();
    m_controls.playerLabel->show();
    m_controls.statusLabel->setText(ruleText());
    m_session.setAllowed({session::Command::Load}, true);
    m_tray.show(TrayState::Plain);
    m_window.setEnabled(true);
    m_session.setAllowed({session::Command::Sleep}, false);
}

void NewGameFlow::acceptInvitation()
{
    m_model.acceptInvitation(m_invitation->nameEdit()->text());
    // This player's moves go to the inviting player's address.
    m_options.setOpponentAddress(m_invitation->opponentAddressEdit()->text());
    m_controls.playerLabel->setText(turnLabel(m_model.player2Name(), false));
    m_controls.playerLabel->show();
    m_controls.statusLabel->setText(ruleText());
    m_window.setEnabled(true);
    m_tray.show(TrayState::Plain);
    m_invitation->hide();
    m_session.setAllowed({session::Command::Sleep}, false);
}

void NewGameFlow::declineInvitation()
{
    m_controls.playerLabel->setText(QString());
    m_controls.turnLabel->setText(QString());
    m_controls.board->setTokenShown(false);
    m_model.declineInvitation();
    m_controls.board->setCellsEnabled(true);
    m_window.setEnabled(true);
    m_invitation->hide();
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
