#pragma once

#include <QLineEdit>
#include <cstdint>

// A text box: Change is raised synchronously after every change of the text,
// whether typed, pasted or assigned, before the assignment returns. The
// back colours green and red are the program's match and mismatch verdicts
// and are also given as the box's accessible description.
class TextBox : public QLineEdit {
    Q_OBJECT
public:
    explicit TextBox(QWidget* parent = nullptr);

    QString Text() const { return text(); }

    std::uint32_t BackColor() const { return backColor_; }
    void setBackColor(std::uint32_t oleColor);
    // A back colour with the words that say what it means, for a verdict
    // the colour's own words do not say ("SHA-256 matches", or why there is
    // none); they become the tooltip and the accessible description.
    void setBackColor(std::uint32_t oleColor, const QString& verdict);

    bool Locked() const { return isReadOnly(); }
    void setLocked(bool locked) { setReadOnly(locked); }

    // "matches" for green, "does not match" for red, empty otherwise.
    static QString verdictDescription(std::uint32_t oleColor);

signals:
    void Change();
    // The verdict screen readers were just told ("matches", "does not
    // match", or "" for none): once for each change of it.
    void VerdictAnnounced(const QString& verdict);

private:
    void applyBackColor();
    std::uint32_t backColor_;
    QString verdictWords_;
};
