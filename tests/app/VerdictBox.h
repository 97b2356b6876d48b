#pragma once

#include "tests/app/YieldScript.h"
#include "tests/support/AppFixture.h"

#include "app/ClipboardVerdict.h"
#include "common/YieldHook.h"
#include "platform/controls/TextBox.h"

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QDeadlineTimer>
#include <QThread>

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
        click(form->cmdBrowse);
    }
    // Runs the event loop until the box's signature check, if any, has
    // ended and been shown.
    void settleSignatures()
    {
        QDeadlineTimer deadline(20'000);
        while ((form->signaturePending() || form->signatureThreads() > 0) && !deadline.hasExpired()) {
            QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
            QThread::msleep(1);
        }
        ASSERT_FALSE(form->signaturePending());
        ASSERT_EQ(form->signatureThreads(), 0);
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
