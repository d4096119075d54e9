#pragma once
#include "window/dialogs/Prompt.h"
#include <QPixmap>
#include <QUrl>
#include <QWidget>

class QLabel;

namespace kestrin::window {

/// The about window: who made the game, and a link to the maker's web page. It hides again as
/// soon as it loses the focus.
class AboutBox : public QWidget {
    Q_OBJECT
public:
    AboutBox(QWidget* owner, Prompt& prompt);

    /// 0: the version line; 1: the notice line.
    QLabel* versionLabel() const { return m_version; }
    QLabel* noticeLabel() const { return m_notice; }
    /// The contact line.
    QLabel* contactLabel() const { return m_contact; }
    /// The web page link.
    QLabel* linkLabel() const { return m_link; }

    /// The maker's web page as shown, and as opened.
    static QString webPageText();
    static QUrl webPage();

    /// Shows the window without waiting for it; the first time in the centre of the screen.
    void showAbout();
    /// The link's click: opens the web page in the desktop's browser.
    void openWebPage();

protected:
    void paintEvent(QPaintEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    Prompt& m_prompt;
    QPixmap m_picture;
    QLabel* m_version;
    QLabel* m_notice;
    QLabel* m_contact;
    QLabel* m_link;
    bool m_placed = false;
};

/// The program's about window, one for `owner` (the main window), made the first time it is shown.
AboutBox& aboutBox(QWidget& owner, Prompt& prompt);

/// Whether the desktop names any program that opens web pages.
bool browserAvailable();

/// The about window's picture: black, with the game's name over a five in a row.
QPixmap aboutPicture();

}  // namespace kestrin::window
