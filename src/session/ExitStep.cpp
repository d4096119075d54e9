// The exit step: the only place where the program ends itself.
#include "session/ExitStep.h"

#include "mail/MailService.h"
#include "session/GameSession.h"

#include <game/GameModel.h>
#include <settings/OptionsModel.h>
#include <settings/SettingsStore.h>

namespace kestrin::session {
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

ExitStep::ExitStep(GameSession& session, TrayView& tray) : m_session(session), m_tray(tray) {}

ExitStep::Result ExitStep::request(Prompt& prompt)
{
    if (m_session.programEnded())
        return Result::Ended;
    if (!m_session.commands().allows(Command::Exit))
        return Result::HeldBack;
    return decide(prompt);
}

bool ExitStep::logOut(Prompt& prompt, bool mayAsk)
{
    if (m_session.programEnded())
        return false;
    if (mayAsk && m_session.commands().allows(Command::Exit))
        return decide(prompt) == Result::Cancelled;
    // While Exit is held back (a move is being mailed) nobody can be asked: the desktop session
    // ends all the same, so the step runs with the answers of a player who leaves.
    LeavingPrompt leaving;
    decide(leaving);
    return false;
}

ExitStep::Result ExitStep::decide(Prompt& prompt)
{
    game::GameModel& model = m_session.model();
    const settings::OptionsModel& options = m_session.options();
    settings::SettingsStore& store = m_session.settingsStore();
    const QString savePath = m_session.gameFilePath();

    if (model.takesMove() && model.style() == game::GameStyle::Mail) {
        // The local player's turn in a Mail game: leaving now gives the move up.
        const QString warning = tr("If you exit Kestrin' while it is your turn in an\n"
                                   "ongoing game you will not be able to continue later on.\n"
                                   "To save the current game, choose 'Cancel', perform your move,\n"
                                   " then press 'Exit'. Exiting now will NOT save the current game!");
        if (prompt.message(warning, {}, Prompt::OkCancel, Prompt::Exclamation) != Prompt::Ok)
            return Result::Cancelled;
        model.setStartTime(QString());
        store.writeCurrentGame(QString());
        m_session.endProgram();
        return Result::Ended;
    }

    if (prompt.message(tr("Are you sure you want to exit Kestrin'?"), tr("Are you leaving me?"), Prompt::YesNo,
                       Prompt::Question) != Prompt::Yes)
        return Result::Cancelled;

    model.setStyle(static_cast<game::GameStyle>(options.gameStyle()));
    store.writeAtExit(savePath, model.userName(), options);

    QString resume;
    if (model.awaitingReply()) {
        const int answer = prompt.message(
            tr("You are in the middle of a game with %1. Do you want to resume the current game the next "
               "time you start Kestrin'?")
                .arg(model.player2Name()),
            tr("You are in the Middle of a Game!"), Prompt::YesNoCancel, Prompt::Question);
        if (answer == Prompt::Yes)
            resume = model.startTime();
        else if (answer != Prompt::No)
            return Result::Cancelled;
    }
    store.writeCurrentGame(resume);

    mail::MailService* mail = m_session.mailService();
    if (mail && mail->sessionId() != 0) {
        m_tray.show(TrayState::SigningOff);
        try {
            mail->signOff();
        } catch (const std::exception&) {
            // The program ends either way; the server drops the session on its own.
        }
    }
    m_session.endProgram();
    return Result::Ended;
}

}  // namespace kestrin::session
