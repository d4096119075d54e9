#pragma once
/// "Use an account of this computer": the desktop's mail accounts (address and provider) in a
/// list, of which a click takes one. Hidden while the desktop has none or no such service.

#include "mail/desktop/DesktopAccount.h"

#include <QGroupBox>

#include <string>

class QListWidget;

namespace kestrin::mail {

class DesktopAccountList;

class DesktopAccountPicker : public QGroupBox {
    Q_OBJECT
public:
    /// `chosenId`: the account taken earlier (kept even before the desktop has answered).
    explicit DesktopAccountPicker(const std::string& chosenId, QWidget* parent = nullptr);

    /// The id of the account taken, or "" for the account typed in.
    const std::string& chosenId() const { return m_chosen; }
    /// Back to the account typed in (the player edited a field).
    void clearChoice();
    /// Whether the desktop has answered (with accounts or without).
    bool answered() const;
    int count() const;

signals:
    /// An account was taken with a click.
    void chosen(const kestrin::mail::DesktopAccount& account);

private:
    void show(const std::vector<DesktopAccount>& accounts);

    DesktopAccountList* m_list;
    QListWidget* m_view;
    std::string m_chosen;
};

}  // namespace kestrin::mail
