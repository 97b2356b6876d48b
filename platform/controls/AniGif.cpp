/*
 * Plays a GIF only while the widget is visible and shows its progress to screen readers. LoadFile
 * merely notes the path; loadPending opens it, at once if the widget is visible and otherwise from
 * showEvent. Show and hide events start and stop the movie. The accessible object stores nothing
 * and reads the progress from the widget.
 */
#include "platform/controls/AniGif.h"

#include "platform/services/OleColor.h"

#include <algorithm>
#include <utility>
#include <QAccessible>
#include <QAccessibleValueInterface>
#include <QAccessibleWidget>
#include <QMovie>

namespace {

class AniGifAccessible final : public QAccessibleWidget, public QAccessibleValueInterface {
public:
    explicit AniGifAccessible(AniGif* gif) : QAccessibleWidget(gif, QAccessible::ProgressBar) {}

    void* interface_cast(QAccessible::InterfaceType type) override
    {
        if (type == QAccessible::ValueInterface)
            return static_cast<QAccessibleValueInterface*>(this);
        return QAccessibleWidget::interface_cast(type);
    }

    QString text(QAccessible::Text t) const override
    {
        // Unknown progress (-1) reads as no text, while the numeric value below has to be a number
        // and gives 0.
        if (t == QAccessible::Value)
            return gif()->Progress() < 0 ? QString() : QStringLiteral("%1%").arg(gif()->Progress());
        return QAccessibleWidget::text(t);
    }

    QVariant currentValue() const override { return std::max(gif()->Progress(), 0); }
    // Progress is set by the program alone, so requests from assistive tools are ignored.
    void setCurrentValue(const QVariant&) override {}
    QVariant maximumValue() const override { return 100; }
    QVariant minimumValue() const override { return 0; }
    QVariant minimumStepSize() const override { return 1; }

private:
    AniGif* gif() const { return static_cast<AniGif*>(widget()); }
};

QAccessibleInterface* createInterface(const QString& className, QObject* object)
{
    // Null for any other class lets Qt go on to its other factories.
    if (className == QLatin1String("AniGif") && object && object->isWidgetType())
        return new AniGifAccessible(static_cast<AniGif*>(object));
    return nullptr;
}

}  // namespace

AniGif::AniGif(QWidget* parent) : QLabel(parent)
{
    // The static makes the first AniGif install the factory, once for the program.
    static const bool installed = [] {
        QAccessible::installFactory(createInterface);
        return true;
    }();
    (void)installed;
    setAlignment(Qt::AlignCenter);
}

void AniGif::setProgress(int percent)
{
    if (percent == progress_)
        return;
    // Stored before the event goes out, so a screen reader that asks back gets the new value.
    progress_ = percent;
    if (QAccessible::isActive()) {
        QAccessibleValueChangeEvent changed(this, std::max(percent, 0));
        QAccessible::updateAccessibility(&changed);
    }
}

void AniGif::LoadFile(const QString& path, bool)
{
    // Read when first shown: an animation that starts hidden (the busy
    // indicator) then costs the window's start-up neither the GIF reader
    // nor the decoding of its first frame.
    pendingPath_ = path;
    // A visible widget may get no further show event to trigger the load.
    if (isVisible())
        loadPending();
}

void AniGif::loadPending()
{
    if (!pendingPath_)
        return;
    // The path is taken out before loading, so a file that fails is not tried again at each show.
    const QString path = *std::exchange(pendingPath_, std::nullopt);
    auto* movie = new QMovie(path, QByteArray(), this);
    // Checked before the old movie is touched, so a bad file leaves that one playing.
    if (!movie->isValid()) {
        delete movie;
        return;
    }
    if (movie_) {
        movie_->stop();
        movie_->deleteLater();
    }
    movie_ = movie;
    setMovie(movie_);
    if (isVisible())
        movie_->start();
}

void AniGif::setColor(std::uint32_t oleColor)
{
    QPalette pal = palette();
    pal.setColor(QPalette::Window, OleColor::toQColor(oleColor));
    setPalette(pal);
    setAutoFillBackground(true);
}

void AniGif::showEvent(QShowEvent* event)
{
    QLabel::showEvent(event);
    loadPending();
    // Restarts a movie stopped by hideEvent; for one that loadPending has just started, this
    // changes nothing.
    if (movie_)
        movie_->start();
}

void AniGif::hideEvent(QHideEvent* event)
{
    QLabel::hideEvent(event);
    // A hidden animation costs nothing.
    if (movie_)
        movie_->stop();
}
