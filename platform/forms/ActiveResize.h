#pragma once

#include <QFont>
#include <QHash>
#include <QObject>
#include <QPointer>
#include <QRect>
#include <QSize>

class Form;
class QWidget;

// Scales every control of a window, its font and the pictures of picture
// boxes in proportion to the window's client size, relative to the design
// size stored with the window.
class ActiveResize : public QObject {
    Q_OBJECT
public:
    struct Settings {
        QSize designClient;  // pixels
        bool resizePictureBoxContents = true;
    };

    ActiveResize(Form* form, const Settings& settings);

    // Takes the controls' present geometry and fonts as the design.
    void captureDesign();
    const Settings& settings() const { return settings_; }

    // Lays the controls out for the given client size.
    void applyScale(QSize client);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    struct Design {
        QPointer<QWidget> widget;
        QRect geometry;
        QFont font;
        bool autoSized = false;
    };

    Form* form_;
    Settings settings_;
    QList<Design> designs_;
    bool captured_ = false;
};
