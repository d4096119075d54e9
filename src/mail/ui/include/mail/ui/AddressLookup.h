#pragma once
/// The account dialog's look-up of the servers from the player's address: it watches the address
/// field (a pause in typing, or leaving the field), runs the finder in the background, fills the
/// server and user name fields the player has not edited by hand, and says in a line of its own
/// where the settings came from, what went wrong, or what the provider wants beyond a password
/// (with its help page, when it names one). Found settings count as unchecked until a Test
/// passes with them.

#include "mail/setup/SettingsFinder.h"

#include <QSet>
#include <QWidget>

class QLabel;
class QLineEdit;
class QPushButton;
class QTimer;

namespace kestrin::mail {

struct ServerCheck;

class AddressLookup : public QWidget {
    Q_OBJECT
public:
    AddressLookup(QLineEdit* address, QLineEdit* imapUrl, QLineEdit* smtpUrl, QLineEdit* userName,
                  QWidget* parent = nullptr);

    /// Where the finder looks (tests point it at loopback).
    void setFinderSetup(const setup::FinderSetup& finderSetup);

    /// Looks the address up now, unless it was just looked up.
    void lookUp();
    void cancel();
    bool running() const;
    /// What the look-up line says.
    QString status() const;
    /// The provider's help page on offer ("" when none is).
    QString helpUrl() const { return m_helpUrl; }
    /// The fields hold found settings that no Test has passed yet.
    bool unchecked() const;

    /// A Test ended: a pass checks the found settings; a refused password brings the provider's
    /// advice.
    void tested(const ServerCheck& check);

signals:
    /// Found settings were filled in.
    void filled();

private:
    void addressEdited();
    void addressLeft();
    void found(const setup::FoundServers& servers, const QString& words);
    void failed(const QString& reason);
    void fill(QLineEdit* field, const QString& text);
    void offerHelp(const QString& url);
    void setStatus(const QString& text);

    QLineEdit* m_address;
    QLineEdit* m_imapUrl;
    QLineEdit* m_smtpUrl;
    QLineEdit* m_userName;
    setup::SettingsFinder* m_finder = nullptr;
    QTimer* m_pause;
    QLabel* m_status;
    QPushButton* m_cancel;
    QPushButton* m_help;
    QSet<const QLineEdit*> m_handEdited;  ///< fields the player typed into: never filled
    QString m_lookedUp;                   ///< the address of the last look-up
    QString m_helpUrl;
    QString m_foundImap;  ///< what the look-up filled in, until a Test passes with it
    QString m_foundSmtp;
};

}  // namespace kestrin::mail
