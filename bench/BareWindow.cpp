// The yardstick for start-up: the least a Qt Widgets program does to show a
// window (446 x 338, smaller than the main window's 761 x 449: at that size
// it was measured 0.3 ms slower to paint). Given an argument, it also shows
// that as one line of text, so the share of the difference that any text at
// all costs (fonts, the accessibility bridge) can be measured apart.

#include <QApplication>
#include <QLabel>
#include <QWidget>

int main(int argc, char* argv[]) {
    QApplication app(argc, argv);
    QWidget window;
    window.resize(446, 338);
    window.setWindowTitle(QStringLiteral("Bare Qt window"));
    if (argc > 1) {
        auto* line = new QLabel(QString::fromLocal8Bit(argv[1]), &window);
        line->move(8, 8);
    }
    window.show();
    return QApplication::exec();
}
