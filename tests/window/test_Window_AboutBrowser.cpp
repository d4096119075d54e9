// The about window's link on desktops where the page cannot be opened. One test, in its own
// process: the desktop services remember the first browser they find.
#include "DesktopFixture.h"

#include "window/about/AboutBox.h"

#include <QFile>
#include <QLabel>
#include <QTest>

using namespace kestrin::window;
using namespace kestrin::window::testing;

namespace {

class AboutBrowser : public DesktopFixture {};

TEST_F(AboutBrowser, NoBrowserAndABrowserThatDoesNotStartAreReported)
{
    start();
    AboutBox& box = aboutBox(game(), game().prompt());
    box.showAbout();

    // Nothing on the PATH opens web pages, and no browser is named.
    qputenv("PATH", m_dir.path().toUtf8());
    qunsetenv("BROWSER");
    qunsetenv("DEFAULT_BROWSER");
    ASSERT_FALSE(browserAvailable());
    QTest::mouseClick(box.linkLabel(), Qt::LeftButton);
    ASSERT_EQ(m_prompt->shown.size(), 1u);
    EXPECT_EQ(m_prompt->shown[0].title, QStringLiteral("Browser Not Found"));
    EXPECT_EQ(m_prompt->shown[0].text, QStringLiteral("Could not find associated Browser"));
    EXPECT_EQ(m_prompt->shown[0].buttons, Prompt::OkOnly);

    // The named browser is no program the system can start.
    const QString broken = m_dir.filePath(QStringLiteral("browser"));
    QFile file(broken);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(QByteArray("\x7f"
                          "ELF, but not really",
                          20));
    file.close();
    file.setPermissions(QFileDevice::ReadOwner | QFileDevice::ExeOwner);
    qputenv("BROWSER", broken.toUtf8());
    ASSERT_TRUE(browserAvailable());
    box.showAbout();
    QTest::mouseClick(box.linkLabel(), Qt::LeftButton);
    ASSERT_EQ(m_prompt->shown.size(), 2u);
    EXPECT_EQ(m_prompt->shown[1].title, QStringLiteral("URL Failed"));
    EXPECT_EQ(m_prompt->shown[1].text, QStringLiteral("Web Page not Opened"));
}

}  // namespace
