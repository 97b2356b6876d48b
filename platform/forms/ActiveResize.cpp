/*
 * Records each control's geometry and font once, then works out every layout from that record
 * rather than from the present one, so rounding errors do not build up over many resizes. The
 * form's resize events reach applyScale through the event filter; until captureDesign has run,
 * neither has any effect.
 */
#include "platform/forms/ActiveResize.h"

#include "platform/controls/Label.h"
#include "platform/controls/PictureBox.h"
#include "platform/forms/Form.h"

#include <QEvent>
#include <QResizeEvent>
#include <cmath>

ActiveResize::ActiveResize(Form* form, const Settings& settings) : QObject(form), form_(form), settings_(settings)
{
    form_->installEventFilter(this);
}

void ActiveResize::captureDesign()
{
    designs_.clear();
    for (const QString& name : form_->controlNames()) {
        QWidget* w = form_->Control(name);
        if (!w)
            continue;
        auto* label = qobject_cast<Label*>(w);
        designs_.append({w, w->geometry(), w->font(), label && label->AutoSize()});
    }
    captured_ = true;
}

void ActiveResize::applyScale(QSize client)
{
    // An empty design size would mean dividing by zero below.
    if (!captured_ || settings_.designClient.isEmpty())
        return;
    const double sx = double(client.width()) / settings_.designClient.width();
    const double sy = double(client.height()) / settings_.designClient.height();
    // The smaller factor keeps text within both directions: from 400 x 300 to 800 x 450 the
    // factors are 2 and 1.5, so a 10 point font becomes 15.
    const double sf = std::min(sx, sy);
    for (const Design& d : designs_) {
        if (!d.widget)
            continue;
        QFont f = d.font;
        // Keep a label's present weight: hover highlighting changes it.
        f.setBold(d.widget->font().bold());
        // A font sized in pixels reports a point size of -1 and keeps its size.
        if (d.font.pointSizeF() > 0)
            f.setPointSizeF(d.font.pointSizeF() * sf);
        d.widget->setFont(f);
        const QRect g = d.geometry;
        const int x = int(std::lround(g.x() * sx));
        const int y = int(std::lround(g.y() * sy));
        // An auto-sized label is only moved; its size follows from the font set just above.
        if (auto* label = qobject_cast<Label*>(d.widget.data()); label && d.autoSized) {
            label->move(x, y);
            label->fitToText();
            continue;
        }
        d.widget->setGeometry(x, y, std::max(1, int(std::lround(g.width() * sx))),
                              std::max(1, int(std::lround(g.height() * sy))));
        if (auto* pic = qobject_cast<PictureBox*>(d.widget.data()); pic && settings_.resizePictureBoxContents)
            pic->setPictureScale(sx, sy);
    }
}

bool ActiveResize::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == form_ && event->type() == QEvent::Resize) {
        auto* re = static_cast<QResizeEvent*>(event);
        // Nothing happens at load: only a size other than the design rescales
        // (and a return to the design size restores it).
        if (captured_ && (re->oldSize().isValid() || re->size() != settings_.designClient))
            applyScale(re->size());
    }
    // The event is passed on, so the form still handles its own resize.
    return QObject::eventFilter(watched, event);
}
