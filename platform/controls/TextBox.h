#pragma once

#include <QLineEdit>
#include <cstdint>

// A text box: Change is raised synchronously after every change of the text,
// whether typed, pasted or assigned, before the assignment returns. A back
// colour may come with words that say what it means, which screen readers
// are told: colour is never the only way a box says something.
class TextBox : public QLineEdit {
    Q_OBJECT
public:
    explicit TextBox(QWidget* parent = nullptr);

    QString Text() const { return text(); }

    std::uint32_t BackColor() const { return backColor_; }
    // A back colour without words.
    void setBackColor(std::uint32_t oleColor);
    // A back colour with the words that say what it means ("matches",
    // "SHA-256 matches", or why there is no verdict); they become the
    // tooltip and the accessible description.
    void setBackColor(std::uint32_t oleColor, const QString& verdict);
    // The same, the words told to screen readers only: what the colour
    // already shows the eye ("matches" for a plain green) needs no tooltip.
    void setBackColorSpoken(std::uint32_t oleColor, const QString& verdict);

    // What the box's text belongs to (the file of a checksum), told to screen
    // readers in the accessible description, before the verdict's words.
    // Nothing drawn changes.
    QString Subject() const { return subject_; }
    void setSubject(const QString& subject);

    // Tells screen readers the present verdict once more (VerdictAnnounced),
    // also when its words have not changed since they were last told: for a
    // command that has just given the box its verdict anew. A box without a
    // verdict tells nothing.
    void announceVerdict();

    bool Locked() const { return isReadOnly(); }
    void setLocked(bool locked) { setReadOnly(locked); }

signals:
    void Change();
    // The words screen readers were just told ("" for none): once for each
    // change of them, and again for each announceVerdict().
    void VerdictAnnounced(const QString& verdict);

private:
    void applyBackColor(const QString& verdict, const QString& toolTip);
    // The accessible description: the subject, then the verdict.
    void describe();
    std::uint32_t backColor_;
    QString toolTip_;
    QString verdict_;
    QString subject_;
};
