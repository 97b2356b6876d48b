#include "platform/controls/AniGif.h"

#include "platform/services/OleColor.h"

#include <QMovie>

AniGif::AniGif(QWidget* parent) : QLabel(parent)
{
    setAlignment(Qt::AlignCenter);
}

void AniGif::LoadFile(const QString& path, bool)
{
    auto* movie = new QMovie(path, QByteArray(), this);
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
