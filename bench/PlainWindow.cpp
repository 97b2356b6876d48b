// A second yardstick for start-up: the main window's controls made of plain
// Qt widgets, at the main window's size and places, with the same texts and
// font sizes: a picture under everything (made in memory, so no file is
// decoded), five line edits, a check box, seven push buttons (four
// captioned), fourteen labels, two small squares and a picture for the share
// strip. It has none of the program's own work (its definitions, pictures,
// icon, drop shadow, clipboard, drawn buttons), so it shows what Qt itself
// needs to put this many controls on the screen. Given an argument, the
// first line edit shows it, as ours shows the file it is started with.

#include <QApplication>
#include <QCheckBox>
#include <QFont>
#include <QFrame>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QPixmap>
#include <QPushButton>
#include <QWidget>

namespace {

QFont face(double points) {
    QFont f(QStringLiteral("Open Sans"));
    f.setPointSizeF(points);
    return f;
}

QLabel* label(QWidget* parent, const char* text, double points, int x, int y) {
    auto* l = new QLabel(QString::fromUtf8(text), parent);
    l->setFont(face(points));
    l->move(x, y);
    l->adjustSize();
    return l;
}

QPixmap picture(int w, int h, QRgb colour) {
    QImage image(w, h, QImage::Format_RGB32);
    image.fill(colour);
    return QPixmap::fromImage(image);
}

}  // namespace

int main(int argc, char* argv[]) {
    QApplication app(argc, argv);
    QWidget window;
    window.resize(761, 449);
    window.setWindowTitle(QStringLiteral("Plain Qt window"));

    auto* background = new QLabel(&window);
    background->setGeometry(0, 0, 761, 449);
    background->setPixmap(picture(761, 449, qRgb(63, 72, 204)));

    for (int i = 0; i < 5; ++i) {
        auto* box = new QLineEdit(background);
        box->setFont(face(12));
        box->setGeometry(88, 184 + 40 * i, 577, 33);
        if (i == 0 && argc > 1) box->setText(QString::fromLocal8Bit(argv[1]));
    }
    (new QCheckBox(QStringLiteral("Show results in upper case."), background))->setGeometry(480, 382, 185, 17);

    struct Button {
        const char* caption;
        int x, y, w, h;
    };
    const Button buttons[] = {{"&Browse", 672, 184, 81, 33},  {"", 672, 224, 25, 33},
                              {"&Compare", 672, 264, 81, 33}, {"", 672, 344, 25, 33},
                              {"C&lear", 584, 416, 81, 25},   {"E&xit", 672, 416, 81, 25},
                              {"", 672, 304, 25, 33}};
    for (const Button& b : buttons) {
        auto* button = new QPushButton(QString::fromLatin1(b.caption), background);
        button->setFont(face(9.75));
        button->setGeometry(b.x, b.y, b.w, b.h);
    }

    label(background, "File:", 12, 8, 192);
    label(background, "CRC32:", 12, 8, 232);
    label(background, "File:", 12, 8, 264);
    label(background, "CRC32:", 12, 8, 304);
    label(background, "Clipboard:", 12, 8, 344);
    label(background, "- Files Match", 9.75, 104, 382);
    label(background, "- Files don't match", 9.75, 200, 382);
    label(background, "Copyright \u00a9 2026 Norvale LLC. All rights reserved.", 8.25, 8, 424);
    label(background, "Velko-Quorbit - Freeware", 12, 243, 16);
    label(background, "www.larkbyte.com", 9.75, 104, 16);
    label(background, "Update", 9.75, 520, 16);
    label(background, "Products", 9.75, 584, 16);
    label(background, "Donate", 9.75, 656, 16);
    label(background, "Help", 9.75, 712, 16);
    for (int x : {88, 184}) {
        auto* square = new QFrame(background);
        square->setGeometry(x, 384, 13, 13);
        square->setAutoFillBackground(true);
    }
    auto* share = new QLabel(background);
    share->setGeometry(264, 408, 310, 33);
    share->setPixmap(picture(310, 33, qRgb(29, 161, 242)));

    window.show();
    return QApplication::exec();
}
