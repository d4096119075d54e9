#pragma once
/// The "Mail account" dialog: the player's address, the IMAP and SMTP server addresses, the
/// user name and the password, with a Test button that signs on to both servers and says
/// plainly what worked and what did not (the window stays usable meanwhile). A password typed here goes to the desktop keyring
/// when OK is pressed; while the keyring has not answered (it may first ask the player for its
/// own password, for minutes) the dialog says so and stays open, and OK and Test wait.
/// Above the fields, the desktop's own mail accounts (where it has any) can be taken with a
/// click: only the account's id is saved, and Test and every sign-on ask the desktop.
/// The servers are looked up from the address as it is typed (AddressLookup); settings found
/// that way are saved only once a Test has passed with them.

#include <QDialog>

#include <functional>
#include <memory>
#include <optional>
#include <string>

class QLabel;
class QScrollArea;
class QLineEdit;
class QPushButton;

namespace kestrin::settings {
class MailAccountStore;
}

namespace kestrin::mail {

class DesktopAccountPicker;
class AddressLookup;
class KeyringCall;
struct DesktopAccount;
class PasswordSource;
struct AccountSettings;
struct KeyringAnswer;
struct ServerCheck;

/// The password prompt of the game: a small dialog that hides what is typed.
std::function<std::optional<std::string>(const std::string& user, const std::string& host)>
askWithDialog(QWidget* parent);

class MailAccountDialog : public QDialog {
    Q_OBJECT
public:
    /// What the dialog waits for; its buttons and status follow.
    enum class Waiting { Nothing, KeyringRead, KeyringStore, Servers };

    MailAccountDialog(settings::MailAccountStore& account, PasswordSource& passwords, QWidget* parent = nullptr);

    /// Signs on to both servers with what the fields hold, off the UI thread; the result shows
    /// in the dialog when they have answered. Without a typed password it first waits for the
    /// keyring's answer.
    void test();
    /// The result of the last test, or what the dialog waits for, as shown.
    QString testResult() const;
    Waiting waiting() const { return m_waiting; }
    /// The look-up of the servers from the address.
    AddressLookup* addressLookup() const { return m_lookup; }

    /// Saves the account; a typed password is kept for this run and stored in the keyring,
    /// and the dialog closes once the keyring has taken it.
    void accept() override;

signals:
    /// The dialog waits for something else (or for nothing any more).
    void waitingChanged();

private:
    /// Shows the outcome of a test or a wait under the fields.
    void showResult(const QString& text);
    AccountSettings fields() const;
    std::string passwordFor(const AccountSettings& settings);
    void testWith(const AccountSettings& settings);
    void showCheck(const ServerCheck& check);
    void setWaiting(Waiting waiting);
    void stored(const KeyringAnswer& answer, const std::string& password);
    void takeDesktopAccount(const DesktopAccount& account);

    settings::MailAccountStore& m_account;
    PasswordSource& m_passwords;
    QLineEdit* m_address;
    QLineEdit* m_imapUrl;
    QLineEdit* m_smtpUrl;
    QLineEdit* m_userName;
    QLineEdit* m_password;
    QPushButton* m_test;
    QPushButton* m_ok;
    QLabel* m_result;
    QScrollArea* m_resultArea;
    DesktopAccountPicker* m_desktop;
    AddressLookup* m_lookup;
    Waiting m_waiting = Waiting::Nothing;
    std::shared_ptr<KeyringCall> m_keyringCall;  ///< the call waited for
    std::optional<std::string> m_notStored;      ///< a typed password the keyring refused
    std::string m_caFile;
    int m_timeout = 30;
};

}  // namespace kestrin::mail
