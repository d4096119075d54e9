/*
 * Offers the mail accounts the desktop knows as a single-choice list. The constructor starts a
 * listing; each answer rebuilds the rows through show(), and the group stays hidden while there
 * are none. A click records the account's id and emits chosen(), and clearChoice() drops that id
 * again.
 */
#include "mail/ui/DesktopAccountPicker.h"

#include "mail/desktop/DesktopAccountList.h"

#include <QListWidget>
#include <QVBoxLayout>

namespace kestrin::mail {

DesktopAccountPicker::DesktopAccountPicker(const std::string& chosenId, QWidget* parent)
    : QGroupBox(tr("Use an account of this computer"), parent), m_list(new DesktopAccountList(this)),
      m_view(new QListWidget), m_chosen(chosenId)
{
    setObjectName(QStringLiteral("desktopAccounts"));
    m_view->setObjectName(QStringLiteral("desktopAccountList"));
    m_view->setSelectionMode(QAbstractItemView::SingleSelection);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(m_view);
    setVisible(false);
    // Connected before refresh() below, so an answer given during that call is not missed.
    connect(m_list, &DesktopAccountList::listed, this, [this] { show(m_list->accounts()); });
    connect(m_view, &QListWidget::itemClicked, this, [this](QListWidgetItem* item) {
        const auto& accounts = m_list->accounts();
        // show() adds one row per account in the same order, so the row number is also the index
        // into accounts().
        const int row = m_view->row(item);
        if (row < 0 || row >= static_cast<int>(accounts.size()))
            return;
        m_chosen = accounts[static_cast<std::size_t>(row)].id;
        emit chosen(accounts[static_cast<std::size_t>(row)]);
    });
    m_list->refresh();
}

void DesktopAccountPicker::clearChoice()
{
    m_chosen.clear();
    m_view->clearSelection();
}

bool DesktopAccountPicker::answered() const { return m_list->answered(); }

int DesktopAccountPicker::count() const { return m_view->count(); }

void DesktopAccountPicker::show(const std::vector<DesktopAccount>& accounts)
{
    m_view->clear();
    for (const DesktopAccount& a : accounts) {
        QString line = tr("%1 (%2)").arg(QString::fromStdString(a.address), QString::fromStdString(a.providerName));
        if (a.attentionNeeded)
            line += tr(" - needs attention in the desktop's settings");
        auto* item = new QListWidgetItem(line, m_view);
        item->setData(Qt::UserRole, QString::fromStdString(a.id));
        // The choice is found again by id, since clear() deleted the old items. Selecting here
        // emits no itemClicked, so chosen() stays silent.
        if (a.id == m_chosen)
            item->setSelected(true);
    }
    setVisible(!accounts.empty());
}

}  // namespace kestrin::mail
