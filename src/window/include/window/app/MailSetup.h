#pragma once
/// Connects the game to the player's own mail account: the mail service the options pane
/// holds, the password source (keyring, ~/.netrc, or asked once per run) and the "Mail
/// account" dialog behind the pane's account button. The mail libraries are loaded only when
/// mail is first used.

#include <QString>

#include <memory>

class QTextStream;

namespace kestrin::window {

class GameWindow;
class LazyMailService;
class SharedInboxWatch;

class MailSetup {
public:
    /// Gives `game`'s options pane the player's mail service; lives as long as the game.
    explicit MailSetup(GameWindow& game);
    ~MailSetup();
    MailSetup(const MailSetup&) = delete;
    MailSetup& operator=(const MailSetup&) = delete;

    /// Shows the account dialog (modal); the next sign-on uses what it saved.
    void showAccountDialog();

    /// `kestrin --check-mail` through the mail module.
    static int runCheckMail(QTextStream& out, QTextStream& err);

private:
    GameWindow& m_game;
    std::unique_ptr<LazyMailService> m_service;
    std::unique_ptr<SharedInboxWatch> m_inbox;  ///< none where the push is turned off
};

}  // namespace kestrin::window
