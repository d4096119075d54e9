#pragma once
#include <QPixmap>
#include <QWidget>

class QLabel;

namespace kestrin::window {

/// The help balloon that hangs below the main window and shows the text of the control under
/// the pointer. It never takes the focus, so showing it leaves the player typing where they were.
class HelpBalloon : public QWidget {
    Q_OBJECT
public:
    /// Hangs below `window`; `helpStrip` is the strip at the window's bottom edge that shows
    /// with it.
    HelpBalloon(QWidget& window, QLabel& helpStrip);

    /// The one label that carries the text.
    QLabel* textLabel() const { return m_textLabel; }
    /// Shows `text`, a size smaller where the longest texts would not fit the window.
    void setText(const QString& text);
    /// The window's background picture (its top edge is also the main window's help strip).
    const QPixmap& picture() const { return m_picture; }
    /// The text it shows before any help code: the welcome.
    static QString welcomeText();

    /// Under the main window, overlapping its bottom edge by 80 twips, as wide as it.
    void place();

protected:
    void showEvent(QShowEvent* event) override;
    void changeEvent(QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    QWidget& m_window;
    QLabel& m_helpStrip;
    QLabel* m_textLabel;
    QPixmap m_picture;
};

/// The help window's background: light grey with a raised edge and a faint question mark.
QPixmap helpFormPicture();

}  // namespace kestrin::window
