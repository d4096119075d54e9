// The yardstick for kestrin's start-up: the least a Qt Widgets program does to show a window
// of the same size, borderless, with a label, ending once it has been painted.
#include <QApplication>
#include <QEvent>
#include <QLabel>
#include <QTimer>
#include <QWidget>

namespace {

class Window : public QWidget {
public:
    Window() : QWidget(nullptr, Qt::Tool | Qt::FramelessWindowHint)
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
            QTimer::singleShot(0, qApp, [] { QCoreApplication::exit(0); });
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
