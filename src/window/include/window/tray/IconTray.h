#pragma once
#include <QIcon>
#include <QObject>
#include <QString>

class QSystemTrayIcon;

namespace kestrin::window {

/// The program's status icon in the notification area. The tip text and picture written are
/// shown from the next refresh on. Where the desktop has no notification area every operation
/// still works on the state, nothing is shown, and available() says so, so that callers keep
/// the main window reachable.
class IconTray : public QObject {
    Q_OBJECT
public:
    explicit IconTray(QObject* parent = nullptr);
    ~IconTray() override;

    /// Tip text: reading gives back the last text written.
    QString tipText() const { return m_tipText; }
    void setTipText(const QString& text) { m_tipText = text; }
    /// The picture (named `Icon`).
    void setIcon(const QIcon& picture) { m_icon = picture; }
    QIcon icon() const { return m_icon; }
    /// The tray flag: written by the program, never read back by it.
    void setTrayFlag(bool on) { m_trayFlag = on; }
    bool trayFlag() const { return m_trayFlag; }

    /// Shows the icon with the picture and tip text set before.
    void add();
    /// Takes the icon out of the notification area.
    void remove();
    /// Shows the current picture and tip text.
    void refresh();

    /// What the notification area shows since the last add or refresh (for a look from outside).
    bool isAdded() const { return m_added; }
    QString shownTipText() const { return m_shownTip; }
    QIcon shownIcon() const { return m_shownIcon; }
    /// Whether the desktop has a notification area at all.
    static bool available();

signals:
    /// The user clicked the icon with the left mouse button.
    void clicked();

private:
    void push();

    QSystemTrayIcon* m_tray;
    QString m_tipText;
    QIcon m_icon;
    bool m_trayFlag = false;
    bool m_added = false;
    QString m_shownTip;
    QIcon m_shownIcon;
};

}  // namespace kestrin::window
