// The exit step: the only place where the program ends itself.
#include "session/ExitStep.h"

#include "session/GameSession.h"

#include <mail/MailRunner.h>

#include <game/GameModel.h>
#include <settings/OptionsModel.h>
#include <settings/SettingsStore.h>

#include <memory>
#include <vector>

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
    if (m_session.ending())
        return Result::Ended;
    if (!m_session.commands().allows(Command::Exit))
        return Result::HeldBack;
    return decide(prompt);
}

bool ExitStep::logOut(Prompt& prompt, bool mayAsk)
{
    if (m_session.ending())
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

    signOffAndEnd();
    return Result::Ended;
}

void ExitStep::signOffAndEnd()
{
    mail::MailRunner* runner = m_session.mailRunner();
    // A request still under way may yet sign on: the sign-off goes after it.
    if (!runner || (runner->sessionId() == 0 && !runner->busy())) {
        m_session.endProgram();
        return;
    }
    m_tray.show(TrayState::SigningOff);
    m_session.beginEnding();
    // The program ends either way once the sign-off is answered; the server drops a session
    // whose sign-off failed on its own.
    auto connections = std::make_shared<std::vector<QMetaObject::Connection>>();
    const auto end = [this, connections] {
        for (const QMetaObject::Connection& connection : *connections)
            QObject::disconnect(connection);
        m_session.endProgram();
    };
    using mail::MailRunner;
    connections->push_back(QObject::connect(runner, &MailRunner::signedOff, &m_session, end));
    connections->push_back(QObject::connect(runner, &MailRunner::failed, &m_session,
                                            [end](MailRunner::Operation operation, int, const QString&) {
                                                if (operation == MailRunner::Operation::SignOff)
                                                    end();
                                            }));
    runner->signOff();
}

}  // namespace kestrin::session
