#pragma once

#include <QLabel>
#include <cstdint>
#include <optional>

class QMovie;

// Plays an animated picture while visible; shows nothing while hidden.
// Screen readers see it as a progress bar whose value is the progress given.
class AniGif : public QLabel {
    Q_OBJECT
public:
    explicit AniGif(QWidget* parent = nullptr);

    // Loads the picture file, read when the player is first shown; the flag
    // is accepted for compatibility and not used. A file that cannot be read
    // leaves the player as it was.
    void LoadFile(const QString& path, bool flag);

    // The colour of the ground behind the animation.
    void setColor(std::uint32_t oleColor);

    // How far the work it stands for has come, 0 to 100; -1 for unknown.
    int Progress() const { return progress_; }
    void setProgress(int percent);

protected:
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    void loadPending();

    QMovie* movie_ = nullptr;
    std::optional<QString> pendingPath_;
    int progress_ = -1;
};
