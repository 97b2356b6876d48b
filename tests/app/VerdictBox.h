#pragma once

#include "tests/app/YieldScript.h"
#include "tests/support/AppFixture.h"

#include "common/YieldHook.h"
#include "platform/controls/TextBox.h"

#include <QCryptographicHash>

// The main window for tests of the clipboard box's verdict on published
// checksums: its words, Browse by the fake chooser, a scripted yield.
class VerdictBox : public AppFixture {
protected:
    void TearDown() override
    {
        removeYieldHook();
        AppFixture::TearDown();
    }
    // The verdict in words: the box's description, as screen readers read it.
    QString words() const { return form->txtClipboard->accessibleDescription(); }
    void browse(const QString& path)
    {
        fakes.chooser->answers << path;
        form->cmdBrowse_Click();
    }
    YieldScript script;
};

inline QString hexOf(const QByteArray& bytes, QCryptographicHash::Algorithm algorithm)
{
    return QString::fromLatin1(QCryptographicHash::hash(bytes, algorithm).toHex());
}

// The digits with the eleventh one changed.
inline QString changedDigit(QString hex)
{
    hex[10] = hex[10] == QLatin1Char('0') ? QLatin1Char('1') : QLatin1Char('0');
    return hex;
}
