// The exit step: the only place where the program ends itself.
#include "window/app/ExitStep.h"

#include "mail/MailService.h"
#include "window/tray/IconHolder.h"
#include "window/tray/IconTray.h"
#include "window/tray/IntervalTimer.h"
#include "window/dialogs/Prompt.h"
#include "window/app/Tags.h"
#include "window/app/TheGame.h"
#include "window/options/TheOptions.h"
#include "window/scan/ReplyScan.h"

#include <settings/OptionsModel.h>
#include <settings/SettingsStore.h>

#include <QApplication>
#include <QLineEdit>
#include <QPushButton>
#include <QWidget>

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

void exitStep(TheGame& game, Prompt& prompt)
{
    game::GameModel& model = game.model();
    TheOptions& pane = game.options();
    const QString savePath = game.Txt_FilePath()->text();

    if (model.takesMove() && model.style() == game::GameStyle::Mail) {
        // The local player's turn in a Mail game: leaving now gives the move up.
        const QString warning = QStringLiteral("If you exit Kestrin' while it is your turn in an") + QChar(10) +
                                QStringLiteral("ongoing game you will not be able to continue later on.") + QChar(10) +
                                QStringLiteral("To save the current game, choose 'Cancel', perform your move,") +
                                QChar(10) +
                                QStringLiteral(" then press 'Exit'. Exiting now will NOT save the current game!");
        if (prompt.message(warning, {}, Prompt::OkCancel, Prompt::Exclamation) != Prompt::Ok) {
            game.ExitCancelled = 1;
            return;
        }
        game.IcoTry().remove();
        model.setStartTime(QString());
        game.settingsStore().writeCurrentGame(QString());
        game.endProgram();
        return;
    }

    if (prompt.message(QStringLiteral("Are you sure you want to exit Kestrin'?"), QStringLiteral("Are you leaving me?"),
                       Prompt::YesNo, Prompt::Question) != Prompt::Yes) {
        game.ExitCancelled = 1;
        return;
    }

    model.setStyle(static_cast<game::GameStyle>(game.optionsModel().gameStyle()));
    game.settingsStore().writeAtExit(savePath, model.userName(), game.optionsModel());

    QString resume;
    if (model.awaitingReply()) {
        const int answer = prompt.message(
            QStringLiteral("You are in the middle of a game with ") + model.player2Name() +
                QStringLiteral(". Do you want to resume the current game the next time you start Kestrin'?"),
            QStringLiteral("You are in the Middle of a Game!"), Prompt::YesNoCancel, Prompt::Question);
        if (answer == Prompt::Yes) {
            resume = model.startTime();
        } else if (answer != Prompt::No) {
            game.ExitCancelled = 1;
            return;
        }
    }
    game.settingsStore().writeCurrentGame(resume);

    mail::MailService* mail = pane.mailService();
    if (mail && mail->sessionId() != 0) {
        IconTray& tray = game.IcoTry();
        tray.setTipText(QStringLiteral("Kestrin' - Signing Off Mail..."));
        tray.setIcon(game.iconHolder().signOffIcon());
        tray.Update();
        try {
            mail->signOff();
        } catch (const std::exception&) {
            // The program ends either way; the server drops the session on its own.
        }
    }
    game.IcoTry().remove();
    game.endProgram();
}

bool logOut(TheGame& game, bool mayAsk)
{
    if (game.programEnded())
        return false;
    // While Exit is disabled (a move is being mailed) nobody can be asked: the session ends
    // all the same, so the exit step runs with the answers of a player who leaves.
    if (mayAsk && game.Btn_Exit()->isEnabled()) {
        game.press(game.Btn_Exit());
        return !game.programEnded();
    }
    LeavingPrompt leaving;
    exitStep(game, leaving);
    return false;
}

void TheGame::Btn_Exit_Click() { exitStep(*this, *m_prompt); }

void TheGame::endProgram()
{
    m_programEnded = true;
    // Nothing more is to happen: no tick, no scan, no animation.
    for (IntervalTimer* t : {m_timSlp, m_timSlpIco, m_timWaitIco, m_options->aboutAnimation()})
        t->setEnabled(false);
    if (m_programEnd) {
        m_programEnd();
        return;
    }
    for (QWidget* w : QApplication::topLevelWidgets())
        w->hide();
    QCoreApplication::exit(0);
}

}  // namespace kestrin::window
