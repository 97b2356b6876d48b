#pragma once

#include <QLineEdit>
#include <cstdint>

// A text box: Change is raised synchronously after every change of the text,
// whether typed, pasted or assigned, before the assignment returns.
class TextBox : public QLineEdit {
    Q_OBJECT
public:
    explicit TextBox(QWidget* parent = nullptr);

    QString Text() const { return text(); }

    std::uint32_t BackColor() const { return backColor_; }
    void setBackColor(std::uint32_t oleColor);

    bool Locked() const { return isReadOnly(); }
    void setLocked(bool locked) { setReadOnly(locked); }

signals:
    void Change();

protected:
    void changeEvent(QEvent* event) override;

private:
    void applyBackColor();
    std::uint32_t backColor_;
};
