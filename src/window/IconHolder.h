#pragma once
#include <QIcon>
#include <QWidget>
#include <array>

namespace kestrin::window {

/// The never-seen window that holds the tray pictures and, as its tag, the tray sleep flag
/// ("0" while the main window is shown, "1" while the program sleeps in the tray).
class IconHolder : public QWidget {
    Q_OBJECT
public:
    explicit IconHolder(QWidget* parent = nullptr);

    const QIcon& Ico_YourTurn() const { return m_yourTurn; }
    const QIcon& Ico_Win() const { return m_win; }
    const QIcon& Ico_Wait(int i) const { return m_wait.at(static_cast<size_t>(i)); }
    const QIcon& Ico_Sleep(int i) const { return m_sleep.at(static_cast<size_t>(i)); }
    const QIcon& Ico_Scan(int i) const { return m_scan.at(static_cast<size_t>(i)); }
    const QIcon& Ico_Think() const { return m_think; }
    const QIcon& Ico_Huh() const { return m_huh; }
    const QIcon& Ico_LogOn() const { return m_logOn; }
    const QIcon& ico_Load() const { return m_load; }
    const QIcon& Ico_Send() const { return m_send; }
    const QIcon& Ico_LogOff() const { return m_logOff; }

protected:
    void showEvent(QShowEvent* event) override;

private:
    QIcon m_yourTurn, m_win, m_think, m_huh, m_logOn, m_load, m_send, m_logOff;
    std::array<QIcon, 8> m_wait;
    std::array<QIcon, 4> m_sleep;
    std::array<QIcon, 5> m_scan;
};

/// The program's own icon (the board patch), the main window's `Icon`.
QIcon programIcon();

}  // namespace kestrin::window
