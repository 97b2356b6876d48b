/*
 * Gives each test its own main window, published through frmMain::instance(). The host must be
 * ready before the window is built, and Form_Load() waits for startWith(). Teardown destroys the
 * window, drains deferred deletions and clears the arguments.
 */
#include "tests/support/AppFixture.h"

#include "platform/controls/TextBox.h"
#include "platform/services/App.h"
#include "platform/services/Clipboard.h"
#include "platform/services/DoEvents.h"
#include "platform/services/OleColor.h"
#include "platform/services/SystemNames.h"
#include "tests/support/HostOnce.h"

#include <QCoreApplication>
#include <QEvent>

void AppFixture::SetUp()
{
    setUpHostOnce();
    form = new MainWindowUnderTest;
    frmMain::instance() = form;
}

void AppFixture::TearDown()
{
    // Tests may have put in a yield of their own.
    installTimeSlicedYield();
    // The pointer turns null by itself when a test has already destroyed the window, so it is not
    // deleted twice.
    if (form)
        delete form.data();
    flushDeletes();
    App::setArguments({});
}

void AppFixture::startWith(const QString& command, const QString& clipboard)
{
    // The text as one argument; its bytes are its native name.
    App::setArguments({SystemNames::encode(command)});
    Clipboard::SetText(clipboard);
    form->Form_Load();
}

void AppFixture::flushDeletes()
{
    // A null receiver covers all objects of this thread.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

std::uint32_t AppFixture::clipboardColor() const
{
    return form->txtClipboard->BackColor();
}
std::uint32_t AppFixture::compareColor() const
{
    return form->txtCompareFile->BackColor();
}

std::uint32_t buttonFace()
{
    return OleColor::ButtonFace;
}
