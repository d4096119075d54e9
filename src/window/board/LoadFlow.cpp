#include "window/board/LoadFlow.h"

#include "game/GameModel.h"
#include "game/TurnText.h"
#include "mail/MailService.h"
#include "window/app/MainControls.h"
#include "window/board/BoardView.h"
#include "window/board/ShowResult.h"
#include "window/dialogs/InvitationDialog.h"
#include "window/dialogs/PlainText.h"
#include "window/dialogs/Prompt.h"
#include "window/options/OptionsPane.h"
#include "window/tray/TrayPresenter.h"

#include <settings/OptionsModel.h>

#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>


namespace kestrin::window {
namespace {

QString fromText(const std::string& text) { return QString::fromStdString(text); }

}  // namespace

LoadFlow::LoadFlow(QWidget& window, const MainControls& controls, game::GameModel& model,
                   settings::OptionsModel& options, OptionsPane& pane, OnFirstUse<InvitationDialog>& invitation,
                   Prompt& prompt, TrayPresenter& tray, session::GameSession& session)
    : m_session(session), m_window(window), m_controls(controls), m_model(model), m_options(options), m_pane(pane),
      m_invitation(invitation), m_prompt(prompt), m_tray(tray)
{}

void LoadFlow::load()
{
    using game::GameResult;
    using game::LoadOutcome;
    m_tray.show(TrayState::Loading);
    m_session.setAllowed({session::Command::Sleep}, false);

    // Whatever this load reads, the reply the scan fetched is done with: a later load must not
    // delete it.
    const std::optional<session::FetchedReply> fetched = m_session.takeFetchedReply();
    const QString path = m_session.gameFilePath();
    QByteArray bytes;
    if (fetched) {
        QFile file(path);
        if (file.open(QIODevice::ReadOnly))
            bytes = file.readAll();
    }

    // The model clears the board before it reads, so no stones of an earlier game show.
    const LoadOutcome loaded = m_model.load(path);
    m_controls.board->setCellsEnabled(true);
    if (loaded.kind == LoadOutcome::Kind::Unreadable) {
        for (const QString& problem : loaded.problems)
            m_prompt.message(problem);
        m_window.setEnabled(true);
    } else {
        m_controls.turnLabel->setText(tr("Turn# ") + QString::number(m_model.turnNumber()));
        m_controls.turnLabel->show();
        // A style that is no game style leaves the pane's choice as it is.
        const int style = int(m_model.style());
        if (style <= 2)
            m_options.setGameStyle(settings::OptionsModel::styleFor(style));

        if (m_options.autoMail()) {
            m_window.setEnabled(false);
            // The mail that brought this game is done with once its very file is on the board. A
            // failure here changes nothing: the mail stays, and later scans pass it over as
            // stale (a renumbered inbox refuses the delete and keeps every mail as it is).
            mail::MailService* mail = m_pane.mailService();
            if (mail && fetched && fetched->wroteFileAt(path, bytes)) {
                try {
                    mail->deleteReply(fetched->reply);
                } catch (const std::exception&) {
                }
            }
        }

        m_controls.opponentMessage->setText(m_model.sender() + QStringLiteral(": ") + m_model.receivedMessage());

        if (loaded.kind == LoadOutcome::Kind::Invitation) {
            m_tray.show(TrayState::Plain);
            m_window.setEnabled(false);
            InvitationDialog& dialog = m_invitation.get();
            const QString inviter = m_model.player1Name();
            dialog.introLabel()->setText(tr("A new game has been started by %1. Enter your name below. If you "
                                            "have set the mailing option to 'Auto', check that your opponents "
                                            "e-mail address is correct.")
                                             .arg(inviter));
            dialog.addressCaption()->setText(fromText(game::AddressCaption(inviter.toStdString())));
            dialog.opponentAddressEdit()->setText(m_options.opponentAddress());
            dialog.nameEdit()->setText(m_model.userName());
            dialog.show();
            dialog.activateWindow();
            dialog.raise();
        } else {
            for (const QString& problem : loaded.problems)
                m_prompt.message(problem);
            switch (m_model.result().kind) {
            case GameResult::Kind::Won:
                showResult(m_session, *m_controls.statusLabel, m_tray);
                break;
            case GameResult::Kind::Draw:
                m_controls.statusLabel->setText(tr("The game is a Draw. Press 'New' to play again."));
                m_session.setAllowed({session::Command::Load}, false);
                break;
            case GameResult::Kind::Running:
                m_controls.playerLabel->setText(
                    m_model.currentPlayer() == 1
                        ? fromText(game::TurnLabelText(m_model.player1Name().toStdString(), true))
                        : fromText(game::TurnLabelText(m_model.player2Name().toStdString(), false)));
                m_controls.playerLabel->show();
                break;
            }
        }
        m_controls.board->setTokenShown(!m_model.result().isOver());
    }

    if (m_options.gameStyle() == settings::GameStyle::SinglePlayer && m_model.computerToMove() && m_computerMove)
        m_computerMove();
    else if (!m_model.invitationPending())  // the invitation keeps the board waiting
        m_window.setEnabled(true);

    if (m_model.result().kind != GameResult::Kind::Won)
        m_tray.show(TrayState::Plain);
    m_controls.startTimeImage->setToolTip(plainToolTip(m_model.startTime()));
    m_controls.startTimeImage->raise();
    // The computer's answer may have ended the game; its own end left the tray idle.
    showResult(m_session, *m_controls.statusLabel, m_tray);
}

}  // namespace kestrin::window
