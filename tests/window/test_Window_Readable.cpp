// Readable at 1x, 1.5x and 2x (built into test_Window_Scale, which runs once per scale): the
// contrast of every text measured from the pixels of the rendered windows, and every caption
// checked by its font's metrics against its control's geometry: none cut, none over another.

#include "Controls.h"
#include "CellAt.h"
#include "ScriptedPrompt.h"
#include "window/about/AboutBox.h"
#include "window/app/GameWindow.h"
#include "window/dialogs/InvitationDialog.h"
#include "window/dialogs/LocalGameDialog.h"
#include "window/dialogs/MailGameDialog.h"
#include "window/help/ContextHelp.h"
#include "window/help/HelpBalloon.h"
#include "window/options/OptionsPane.h"

#include <session/GameSession.h>

#include <QAbstractButton>
#include <QAction>
#include <QCheckBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QStyle>
#include <QStyleOptionGroupBox>
#include <QTest>
#include <QToolButton>
#include <gtest/gtest.h>

#include <map>

namespace kestrin::window::testing {
namespace {

double luminance(QRgb c)
{
    const auto channel = [](int v) {
        const double s = v / 255.0;
        return s <= 0.04045 ? s / 12.92 : std::pow((s + 0.055) / 1.055, 2.4);
    };
    return 0.2126 * channel(qRed(c)) + 0.7152 * channel(qGreen(c)) + 0.0722 * channel(qBlue(c));
}

double contrast(QRgb a, QRgb b)
{
    const double la = luminance(a), lb = luminance(b);
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

// The contrast of the text in `area` of a window's picture: its most common colour is the
// background, and the pixel that stands out most from it is the ink.
double textContrast(const QImage& window, const QRect& area)
{
    const QImage part = window.copy(area);
    std::map<QRgb, int> counts;
    for (int y = 0; y < part.height(); ++y)
        for (int x = 0; x < part.width(); ++x)
            ++counts[part.pixel(x, y) | 0xff000000];
    QRgb background = 0;
    int most = -1;
    for (const auto& [colour, n] : counts)
        if (n > most)
            most = n, background = colour;
    double best = 1;
    for (const auto& [colour, n] : counts)
        best = std::max(best, contrast(colour, background));
    return best;
}

QString shownText(const QWidget* w)
{
    if (auto* l = qobject_cast<const QLabel*>(w))
        return l->text();
    if (auto* b = qobject_cast<const QAbstractButton*>(w))
        return QString(b->text()).remove(QLatin1Char('&'));
    if (auto* e = qobject_cast<const QLineEdit*>(w))
        return e->text();
    return {};
}

// Where the text of a control lies, in its window's coordinates, as its font lays it out.
QRect textRect(const QWidget* w)
{
    const QFontMetrics fm = w->fontMetrics();
    const QString text = shownText(w);
    QRect r;
    if (auto* l = qobject_cast<const QLabel*>(w)) {
        const QRect box = l->contentsRect();
        const int flags = int(l->alignment()) | (l->wordWrap() ? Qt::TextWordWrap : 0);
        r = fm.boundingRect(box, flags, text);
    } else if (auto* b = qobject_cast<const QAbstractButton*>(w)) {
        const QSize size(fm.horizontalAdvance(text), fm.height());
        if (qobject_cast<const QRadioButton*>(w) || qobject_cast<const QCheckBox*>(w)) {
            // Behind the indicator, as the button's own size hint lays it out.
            const int textLeft = b->sizeHint().width() - size.width() - 1;
            r = QRect(QPoint(textLeft, (b->height() - size.height()) / 2), size);
        } else {
            r = QStyle::alignedRect(Qt::LeftToRight, Qt::AlignCenter, size, b->rect());
        }
    } else {
        r = QStyle::alignedRect(Qt::LeftToRight, Qt::AlignLeft | Qt::AlignVCenter,
                                QSize(fm.horizontalAdvance(text), fm.height()), w->contentsRect());
    }
    return QRect(w->mapTo(w->window(), r.topLeft()), r.size());
}

// The caption of a frame, in its window's coordinates.
QRect titleRect(const QGroupBox* frame)
{
    QStyleOptionGroupBox option;
    option.initFrom(frame);
    option.text = frame->title();
    option.subControls = QStyle::SC_GroupBoxLabel | QStyle::SC_GroupBoxFrame;
    const QRect r = frame->style()->subControlRect(QStyle::CC_GroupBox, &option, QStyle::SC_GroupBoxLabel, frame);
    return QRect(frame->mapTo(frame->window(), r.topLeft()), r.size());
}

class Readable : public ::testing::Test {
protected:
    void SetUp() override
    {
        m_game = std::make_unique<GameWindow>(std::make_unique<ScriptedPrompt>());
        m_game->startUpWithArguments({});
        m_game->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(m_game.get()));
    }

    // Every shown control with words in `window`, and every frame's caption.
    static std::vector<std::pair<QString, QRect>> texts(QWidget* window)
    {
        std::vector<std::pair<QString, QRect>> found;
        for (QWidget* w : window->findChildren<QWidget*>()) {
            if (!w->isVisibleTo(window) || w->window() != window)
                continue;
            if (auto* frame = qobject_cast<QGroupBox*>(w))
                found.emplace_back(frame->objectName() + QStringLiteral(" caption"), titleRect(frame));
            else if (!shownText(w).trimmed().isEmpty())
                found.emplace_back(w->objectName(), textRect(w));
        }
        return found;
    }

    void expectReadable(QWidget* window, const char* state)
    {
        QCoreApplication::processEvents();
        // Measured in the screen's own pixels: a picture scaled down would blur the ink.
        const QImage picture = window->grab().toImage();
        const qreal ratio = picture.devicePixelRatio();
        const auto pixels = [ratio](const QRect& r) {
            return QRectF(QPointF(r.topLeft()) * ratio, QSizeF(r.size()) * ratio).toAlignedRect();
        };
        const QRect inside = window->rect();
        const auto all = texts(window);
        for (const auto& [name, r] : all) {
            const std::string where = window->objectName().toStdString() + "/" + name.toStdString() + " " + state;
            EXPECT_TRUE(inside.contains(r))
                << where << " leaves the window: " << r.x() << "," << r.y() << " " << r.width() << "x" << r.height();
            EXPECT_GE(textContrast(picture, pixels(r.intersected(inside))), 4.5) << where;
        }
        for (QWidget* w : window->findChildren<QWidget*>()) {
            if (!w->isVisibleTo(window) || w->window() != window || shownText(w).isEmpty())
                continue;
            const QRect own(w->mapTo(window, QPoint()), w->size());
            const QRect text = textRect(w);
            const auto* label = qobject_cast<QLabel*>(w);
            // A text box scrolls its text; every other control shows its words whole.
            if (!qobject_cast<QLineEdit*>(w)) {
                EXPECT_TRUE(own.adjusted(0, -1, 0, 1).contains(text))
                    << window->objectName().toStdString() << "/" << w->objectName().toStdString() << " " << state
                    << ": the text needs " << text.width() << "x" << text.height() << " at " << text.x() - own.x()
                    << "," << text.y() - own.y() << " in " << own.width() << "x" << own.height()
                    << (label && label->wordWrap() ? " (wrapped)" : "");
            }
        }
        for (size_t i = 0; i < all.size(); ++i)
            for (size_t j = i + 1; j < all.size(); ++j)
                EXPECT_FALSE(all[i].second.intersects(all[j].second))
                    << window->objectName().toStdString() << ": " << all[i].first.toStdString() << " and "
                    << all[j].first.toStdString() << " overlap " << state;
    }

    std::unique_ptr<GameWindow> m_game;
};

TEST_F(Readable, TheMainWindow)
{
    expectReadable(m_game.get(), "at start");
    // While a mail game waits for the reply, the Sleep link shows beside the rule.
    control<QLabel>(*m_game, "lblSleep").show();
    expectReadable(m_game.get(), "with Sleep shown");
}

// The status line's end-of-game texts are longer than the rule: they fit its fixed box too,
// a long winner's name included.
TEST_F(Readable, TheStatusLineAtTheEndOfAGame)
{
    session::GameSession& session = m_game->session();
    for (const char* winner : {"Player1", "Bartholomew"}) {
        session.startLocalGame({QString::fromLatin1(winner), QStringLiteral("Player2")});
        for (int column = 0; column < 5; ++column) {
            session.model().play(game::cellAt(column));
            if (column < 4)
                session.model().play(game::cellAt(10 + column));
        }
        session.announceWin();
        expectReadable(m_game.get(), winner);
    }
    session.announceTie();
    expectReadable(m_game.get(), "at a tie");
    session.startLocalGame({QStringLiteral("Player1"), QStringLiteral("Player2")});
    expectReadable(m_game.get(), "with the rule again");
    EXPECT_EQ(control<QLabel>(*m_game, "Label1").font().pointSizeF(), m_game->font().pointSizeF())
        << "the rule is set in the window's own size";
}

TEST_F(Readable, TheOptionsPaneInEveryGameStyle)
{
    OptionsPane& pane = m_game->options();
    control<QAction>(*m_game, "actOptions").trigger();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&pane));
    for (int style = 0; style < 3; ++style) {
        optionButton(pane, "OptSet4", static_cast<size_t>(style)).click();
        expectReadable(&pane, style == 0 ? "in Mail" : style == 1 ? "in Local" : "in Single Player");
    }
}

TEST_F(Readable, TheHelpWindow)
{
    HelpBalloon& help = m_game->contextHelp().balloon();
    help.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&help));
    expectReadable(&help, "welcome");
    help.setText(m_game->contextHelp().texts()[24]);  // the longest help text
    expectReadable(&help, "with the longest text");
}

TEST_F(Readable, TheDialogs)
{
    auto& local = m_game->localGameDialog();
    local.show();
    local.activate();
    expectReadable(&local, "");
    auto& mail = m_game->mailGameDialog();
    mail.show();
    expectReadable(&mail, "");
    auto& invitation = m_game->invitationDialog();
    invitation.show();
    expectReadable(&invitation, "");
    AboutBox& about = aboutBox(*m_game, m_game->prompt());
    about.showAbout();
    expectReadable(&about, "");
}

}  // namespace
}  // namespace kestrin::window::testing
