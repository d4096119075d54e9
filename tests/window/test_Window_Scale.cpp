// The windows at the desktop's scale (run at 1x, 1.5x and 2x: --scale=N sets QT_SCALE_FACTOR
// before the application starts), on a real X server: every picture drawn at the screen's device
// pixel ratio, the same drawing in logical pixels as at 1x, and every window inside the
// screen's available area.

#include "Controls.h"
#include "CellAt.h"
#include "GameFileOf.h"
#include "ScriptedPrompt.h"
#include "game/GameFile.h"
#include "window/about/AboutBox.h"
#include "window/app/GameWindow.h"
#include "window/app/ScreenPlacement.h"
#include "window/board/Artwork.h"
#include "window/board/BoardView.h"
#include "window/dialogs/InvitationDialog.h"
#include "window/dialogs/LocalGameDialog.h"
#include "window/dialogs/MailGameDialog.h"
#include "window/help/ContextHelp.h"
#include "window/help/HelpBalloon.h"
#include "window/options/OptionsPane.h"

#include <QAction>
#include <QApplication>
#include <QImage>
#include <QLineEdit>
#include <QPainter>
#include <QScreen>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>
#include <functional>

namespace kestrin::window::testing {
namespace {

double g_scale = 1.0;

QImage rgb(const QPixmap& pm) { return pm.toImage().convertToFormat(QImage::Format_ARGB32_Premultiplied); }

// Mean difference per channel (0..255) of two pictures of one size, alpha included.
double meanDifference(const QImage& a, const QImage& b)
{
    EXPECT_EQ(a.size(), b.size());
    double sum = 0;
    for (int y = 0; y < std::min(a.height(), b.height()); ++y)
        for (int x = 0; x < std::min(a.width(), b.width()); ++x) {
            const QRgb p = a.pixel(x, y), q = b.pixel(x, y);
            sum += std::abs(qRed(p) - qRed(q)) + std::abs(qGreen(p) - qGreen(q)) + std::abs(qBlue(p) - qBlue(q)) +
                   std::abs(qAlpha(p) - qAlpha(q));
        }
    return sum / (4.0 * a.width() * a.height());
}

// How sharp the edges are: the mean of the largest 5 % of the differences between
// neighbouring pixels. A picture stretched up spreads each edge over more pixels.
double edgeStrength(const QImage& image)
{
    std::vector<int> steps;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 1; x < image.width(); ++x) {
            const QRgb p = image.pixel(x - 1, y), q = image.pixel(x, y);
            steps.push_back(std::abs(qGray(p) - qGray(q)) + std::abs(qAlpha(p) - qAlpha(q)));
        }
    const auto top = steps.size() / 20;
    std::nth_element(steps.begin(), steps.begin() + static_cast<std::ptrdiff_t>(top), steps.end(), std::greater<>());
    double sum = 0;
    for (size_t i = 0; i < top; ++i)
        sum += steps[i];
    return top ? sum / double(top) : 0.0;
}

// A picture shown at its logical size, as the eye sees it at 1x.
QImage logical(const QPixmap& pm)
{
    const QSize size = (QSizeF(pm.size()) / pm.devicePixelRatio()).toSize();
    return rgb(pm).scaled(size, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
}

struct Picture {
    const char* name;
    std::function<QPixmap(qreal)> draw;
};

const Picture kPictures[] = {
    {"red stone", [](qreal r) { return artwork::stone(1, false, r); }},
    {"blue last move", [](qreal r) { return artwork::stone(2, true, r); }},
    {"board", [](qreal r) { return artwork::boardBackground(r); }},
    {"options pane", [](qreal r) { return artwork::optionsBackground(r); }},
    {"dialog", [](qreal r) { return artwork::dialogBackground(r); }},
};

TEST(Scale, PicturesAreDrawnAtTheScreensRatio)
{
    EXPECT_DOUBLE_EQ(artwork::drawingRatio(), g_scale);
    for (const auto& picture : kPictures) {
        const QPixmap pm = picture.draw(artwork::drawingRatio());
        const QPixmap one = picture.draw(1.0);
        EXPECT_DOUBLE_EQ(pm.devicePixelRatio(), g_scale) << picture.name;
        EXPECT_EQ(pm.size(), (QSizeF(one.size()) * g_scale).toSize()) << picture.name;
    }
}

// Drawn at 1.5x and 2x, each picture shows at 1x as the 1x drawing does, and has the sharper
// edges that stretching the 1x drawing would not give.
TEST(Scale, DrawingsAtEveryRatioAgreeInLogicalPixels)
{
    for (const qreal ratio : {1.5, 2.0})
        for (const auto& picture : kPictures) {
            const QPixmap one = picture.draw(1.0);
            const QPixmap sharp = picture.draw(ratio);
            EXPECT_LT(meanDifference(logical(sharp), rgb(one)), 6.0) << picture.name << " at " << ratio;
            const QImage stretched = rgb(one).scaled(sharp.size(), Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
            EXPECT_GT(edgeStrength(rgb(sharp)), 1.15 * edgeStrength(stretched)) << picture.name << " at " << ratio;
        }
}

class ScaledWindow : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_dir.isValid());
        m_game = std::make_unique<GameWindow>(std::make_unique<ScriptedPrompt>());
        m_game->startUpWithArguments({});
        m_game->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(m_game.get()));
    }
    QRect available() const { return m_game->screen()->availableGeometry(); }

    QTemporaryDir m_dir;
    std::unique_ptr<GameWindow> m_game;
};

TEST_F(ScaledWindow, TheBoardShowsAtTheRatioWhereThe1xDrawingShows)
{
    const QString file = m_dir.filePath(QStringLiteral("game.kgm"));
    int stones = 0;
    game::GameFileContents f = gameFileOf(2, 1, "Ann", "Bob", 1);
    f.cells[44] = "1";
    f.cells[45] = "20";
    ASSERT_TRUE(game::saveGameFile(file, f, stones));
    control<QLineEdit>(*m_game, "Txt_FilePath").setText(file);
    control<QAction>(*m_game, "actLoad").trigger();
    BoardView& board = control<BoardView>(*m_game, "Board");
    ASSERT_EQ(board.model().stone(game::cellAt(45)), game::Stone::Blue);

    const QPixmap shown = board.grab();
    EXPECT_DOUBLE_EQ(shown.devicePixelRatio(), g_scale);
    // The same board drawn at 1x from the 1x pictures.
    QPixmap expected = artwork::boardBackground(1.0);
    {
        QPainter p(&expected);
        p.drawPixmap(boardGeometry::stone(game::cellAt(44)).topLeft(), artwork::stone(1, false, 1.0));
        p.drawPixmap(boardGeometry::stone(game::cellAt(45)).topLeft(), artwork::stone(2, true, 1.0));
    }
    // The ring and the token are drawn over the pictures at any scale alike; the stones' corner
    // of the board is compared, and the whole board more loosely.
    const QRect corner = boardGeometry::cell(game::cellAt(33)).united(boardGeometry::cell(game::cellAt(56)));
    const QImage got = logical(shown), want = rgb(expected);
    EXPECT_LT(meanDifference(got.copy(corner), want.copy(corner)), 6.0);
    EXPECT_LT(meanDifference(got, want), 8.0);
}

TEST_F(ScaledWindow, EveryWindowLiesInsideTheAvailableArea)
{
    const QRect area = available();
    const QSize size = m_game->frameGeometry().size();
    const QPoint corners[] = {area.topLeft(), area.bottomRight() - QPoint(size.width(), size.height()) + QPoint(1, 1),
                              area.center() - QPoint(size.width() / 2, size.height() / 2)};
    for (const QPoint at : corners) {
        m_game->move(at);
        QCoreApplication::processEvents();
        m_game->contextHelp().balloon().show();
        m_game->options().toggle();
        auto& local = m_game->localGameDialog();
        local.show();
        local.activate();
        auto& invitation = m_game->invitationDialog();
        invitation.show();
        AboutBox& about = aboutBox(*m_game, m_game->prompt());
        about.showAbout();
        QCoreApplication::processEvents();
        for (QWidget* w : std::initializer_list<QWidget*>{m_game.get(), &m_game->contextHelp().balloon(),
                                                          &m_game->options(), &local, &invitation, &about})
            EXPECT_TRUE(area.contains(w->frameGeometry()))
                << w->objectName().toStdString() << " at " << w->frameGeometry().x() << "," << w->frameGeometry().y()
                << " " << w->frameGeometry().width() << "x" << w->frameGeometry().height() << " with the window at "
                << at.x() << "," << at.y() << " in " << area.width() << "x" << area.height();
        for (QWidget* w : std::initializer_list<QWidget*>{&local, &invitation, &about})
            w->hide();
        m_game->options().toggle();
        m_game->contextHelp().balloon().hide();
    }
}

TEST(ScreenPlacement, AWindowIsMovedTheLeastIntoTheArea)
{
    const QRect area(0, 30, 640, 482);  // a panel of 30 pixels at the top
    const struct {
        QPoint wanted;
        QSize size;
        QPoint placed;
    } cases[] = {
        {{10, 40}, {100, 100}, {10, 40}},     {{-5, 0}, {100, 100}, {0, 30}}, {{600, 200}, {100, 100}, {540, 200}},
        {{100, 500}, {100, 100}, {100, 412}}, {{0, 0}, {700, 600}, {0, 30}},  {{639, 511}, {1, 1}, {639, 511}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(insideArea(area, c.wanted, c.size), c.placed) << c.wanted.x() << "," << c.wanted.y();
}

}  // namespace
}  // namespace kestrin::window::testing

int main(int argc, char** argv)
{
    ::testing::InitGoogleTest(&argc, argv);
    for (int i = 1; i < argc; ++i)
        if (const QByteArray arg(argv[i]); arg.startsWith("--scale="))
            kestrin::window::testing::g_scale = arg.mid(8).toDouble();
    qputenv("QT_SCALE_FACTOR", QByteArray::number(kestrin::window::testing::g_scale));
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QTemporaryDir home;
    if (home.isValid()) {
        qputenv("XDG_CONFIG_HOME", home.filePath(QStringLiteral("config")).toUtf8());
        qputenv("XDG_DATA_HOME", home.filePath(QStringLiteral("data")).toUtf8());
        qputenv("XDG_CACHE_HOME", home.filePath(QStringLiteral("cache")).toUtf8());
    }
    QApplication app(argc, argv);
    return RUN_ALL_TESTS();
}
