// The yardstick for kestrin's start-up: the least a Qt Widgets program does to show a window
// of the same size and kind as kestrin's (a normal window without the desktop's frame), with a
// label, ending once it has been painted. Like kestrin it prints when the window is on the
// screen ("shown", in nanoseconds of the steady clock): once the event loop is back from its
// first paint.
#include <QApplication>
#include <QEvent>
#include <QLabel>
#include <QTimer>
#include <QWidget>
#include <chrono>
#include <cstdio>

namespace {

class Window : public QWidget {
public:
    Window() : QWidget(nullptr, Qt::Window | Qt::FramelessWindowHint)
    {
        setFixedSize(484, 368);
        auto* label = new QLabel(QStringLiteral("Five in a row"), this);
        label->move(330, 100);
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        if (!m_painted) {
            m_painted = true;
            QTimer::singleShot(0, qApp, [] {
                const auto now = std::chrono::steady_clock::now().time_since_epoch();
                std::printf("shown %lld\n",
                            static_cast<long long>(std::chrono::duration_cast<std::chrono::nanoseconds>(now).count()));
                std::fflush(stdout);
                QCoreApplication::exit(0);
            });
        }
    }

private:
    bool m_painted = false;
};

}  // namespace

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    Window window;
    window.show();
    return QApplication::exec();
}
