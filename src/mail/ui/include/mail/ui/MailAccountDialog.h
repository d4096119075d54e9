#pragma once
/// The "Mail account" dialog: the player's address, the IMAP and SMTP server addresses, the
/// user name and the password, with a Test button that signs on to both servers and says
/// plainly what worked and what did not.

#include <QDialog>

#include <functional>
#include <optional>
#include <string>

class QLabel;
class QLineEdit;
class QPushButton;

namespace hivekeep {
class Registry;
}

namespace kestrin::mail {

class PasswordSource;
struct AccountSettings;

/// The password prompt of the game: a small dialog that hides what is typed.
std::function<std::optional<std::string>(const std::string& user, const std::string& host)>
askWithDialog(QWidget* parent);

class MailAccountDialog : public QDialog {
    Q_OBJECT
public:
    MailAccountDialog(hivekeep::Registry& registry, PasswordSource& passwords, QWidget* parent = nullptr);

    /// Signs on to both servers with what the fields hold; the result shows in the dialog.
    void test();
    /// The result of the last test, as shown.
    QString testResult() const;

    void accept() override;

private:
    AccountSettings fields() const;
    std::string passwordFor(const AccountSettings& settings);

    hivekeep::Registry& m_registry;
    PasswordSource& m_passwords;
    QLineEdit* m_address;
    QLineEdit* m_imapUrl;
    QLineEdit* m_smtpUrl;
    QLineEdit* m_userName;
    QLineEdit* m_password;
    QPushButton* m_test;
    QLabel* m_result;
    std::string m_caFile;
    int m_timeout = 30;
};

}  // namespace kestrin::mail
