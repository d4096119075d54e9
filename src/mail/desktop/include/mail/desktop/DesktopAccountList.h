#pragma once
/// Asks the desktop for its mail accounts without blocking: the answer comes as a signal.
/// Where the desktop has no online accounts service, the list is simply empty.

#include "mail/desktop/DesktopAccount.h"

#include <QObject>

#include <vector>

namespace kestrin::mail {

class DesktopAccountList : public QObject {
    Q_OBJECT
public:
    explicit DesktopAccountList(QObject* parent = nullptr);

    /// Asks again; `listed` follows once the bus has answered (or failed to).
    void refresh();
    const std::vector<DesktopAccount>& accounts() const { return m_accounts; }
    /// Whether an answer has come since the last refresh().
    bool answered() const { return m_answered; }

signals:
    void listed();

private:
    std::vector<DesktopAccount> m_accounts;
    bool m_answered = false;
    int m_asked = 0;  ///< refreshes so far: only the last one's answer counts
};

}  // namespace kestrin::mail
