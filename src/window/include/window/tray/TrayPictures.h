#pragma once
#include <QIcon>
#include <array>

namespace kestrin::window {

/// The tray's pictures, read from the program's resources when first asked for.
class TrayPictures {
public:
    const QIcon& yourTurnIcon() const { return held(m_yourTurn, QStringLiteral("Ico_YourTurn")); }
    const QIcon& gameOverIcon() const { return held(m_win, QStringLiteral("Ico_Win")); }
    const QIcon& waitIcon(int i) const
    {
        return held(m_wait.at(static_cast<size_t>(i)), QStringLiteral("Ico_Wait%1").arg(i));
    }
    const QIcon& sleepIcon(int i) const
    {
        return held(m_sleep.at(static_cast<size_t>(i)), QStringLiteral("Ico_Sleep%1").arg(i));
    }
    const QIcon& scanIcon(int i) const
    {
        return held(m_scan.at(static_cast<size_t>(i)), QStringLiteral("Ico_Scan%1").arg(i));
    }
    const QIcon& thinkIcon() const { return held(m_think, QStringLiteral("Ico_Think")); }
    const QIcon& huhIcon() const { return held(m_huh, QStringLiteral("Ico_Huh")); }
    const QIcon& signOnIcon() const { return held(m_logOn, QStringLiteral("Ico_LogOn")); }
    const QIcon& loadIcon() const { return held(m_load, QStringLiteral("ico_Load")); }
    const QIcon& sendIcon() const { return held(m_send, QStringLiteral("Ico_Send")); }
    const QIcon& signOffIcon() const { return held(m_logOff, QStringLiteral("Ico_LogOff")); }

private:
    // The pictures are read from the resource when first asked for: parsing all of them cost
    // every start several milliseconds, and most runs show only a few.
    const QIcon& held(QIcon& slot, const QString& name) const;

    mutable QIcon m_yourTurn, m_win, m_think, m_huh, m_logOn, m_load, m_send, m_logOff;
    mutable std::array<QIcon, 8> m_wait;
    mutable std::array<QIcon, 4> m_sleep;
    mutable std::array<QIcon, 5> m_scan;
};

/// The program's own icon (the board patch), the main window's `Icon`.
QIcon programIcon();
/// The same icon as its SVG engine draws it, which programIcon() matches.
QIcon programIconFromSvg();

}  // namespace kestrin::window
