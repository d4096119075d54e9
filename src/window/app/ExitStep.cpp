// The exit step: the only place where the program ends itself.
#include "window/app/ExitStep.h"

#include "game/GameModel.h"
#include "mail/MailService.h"
#include "window/app/MainControls.h"
#include "window/app/GameWindow.h"
#include "window/dialogs/Prompt.h"
#include "window/options/OptionsPane.h"
#include "window/tray/IconTray.h"
#include "window/tray/TrayPresenter.h"

#include <settings/OptionsModel.h>
#include <settings/SettingsStore.h>

#include <QAction>
#include <QPushButton>

namespace kestrin::window {
namespace {

// Answers as a player who wants out would: OK, Yes.
class LeavingPrompt final : public Prompt {
public:
    int message(const QString&, const QString&, Buttons buttons, Icon) override
    {
        return buttons == OkOnly || buttons == OkCancel ? Ok : buttons == RetryCancel ? Cancel : Yes;
    }
    QString input(const QString&, const QString&, const QString& defaultText) override { return defaultText; }
};

}  // namespace

ExitStep::ExitStep(game::GameModel& model, const settings::OptionsModel& options, settings::SettingsStore& store,
                   const OptionsPane& pane, TrayPresenter& tray, const session::GameSession& session,
                   std::function<void()> endProgram)
    : m_model(model), m_options(options), m_store(store), m_pane(pane), m_tray(tray), m_session(session),
      m_endProgram(std::move(endProgram))
{}

ExitStep::Result ExitStep::run(Prompt& prompt)
{
    m_lastResult = decide(prompt);
    return *m_lastResult;
}

ExitStep::Result ExitStep::decide(Prompt& prompt)
{
    const QString savePath = m_session.gameFilePath();

    if (m_model.takesMove() && m_model.style() == game::GameStyle::Mail) {
        // The local player's turn in a Mail game: leaving now gives the move up.
        const QString warning = tr("If you exit Kestrin' while it is your turn in an\n"
                                   "ongoing game you will not be able to continue later on.\n"
                                   "To save the current game, choose 'Cancel', perform your move,\n"
                                   " then press 'Exit'. Exiting now will NOT save the current game!");
        if (prompt.message(warning, {}, Prompt::OkCancel, Prompt::Exclamation) != Prompt::Ok)
            return Result::Cancelled;
        m_tray.icon().remove();
        m_model.setStartTime(QString());
        m_store.writeCurrentGame(QString());
        m_endProgram();
        return Result::Ended;
    }

    if (prompt.message(tr("Are you sure you want to exit Kestrin'?"), tr("Are you leaving me?"), Prompt::YesNo,
                       Prompt::Question) != Prompt::Yes)
        return Result::Cancelled;

    m_model.setStyle(static_cast<game::GameStyle>(m_options.gameStyle()));
    m_store.writeAtExit(savePath, m_model.userName(), m_options);

    QString resume;
    if (m_model.awaitingReply()) {
        const int answer = prompt.message(
            tr("You are in the middle of a game with %1. Do you want to resume the current game the next "
               "time you start Kestrin'?")
                .arg(m_model.player2Name()),
            tr("You are in the Middle of a Game!"), Prompt::YesNoCancel, Prompt::Question);
        if (answer == Prompt::Yes)
            resume = m_model.startTime();
        else if (answer != Prompt::No)
            return Result::Cancelled;
    }
    m_store.writeCurrentGame(resume);

    mail::MailService* mail = m_pane.mailService();
    if (mail && mail->sessionId() != 0) {
        m_tray.show(TrayState::SigningOff);
        try {
            mail->signOff();
        } catch (const std::exception&) {
            // The program ends either way; the server drops the session on its own.
        }
    }
    m_tray.icon().remove();
    m_endProgram();
    return Result::Ended;
}

bool logOut(GameWindow& game, bool mayAsk)
{
    if (game.programEnded())
        return false;
    // While Exit is held back (a move is being mailed) nobody can be asked: the session ends
    // all the same, so the exit step runs with the answers of a player who leaves.
    if (mayAsk && game.session().commands().allows(session::Command::Exit)) {
        game.controls().actions.exit->trigger();
        return !game.programEnded();
    }
    LeavingPrompt leaving;
    game.flows().exit->run(leaving);
    return false;
}

}  // namespace kestrin::window
