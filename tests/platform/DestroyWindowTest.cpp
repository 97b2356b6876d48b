/*
 * Checks what DestroyWindow does to a widget named by its handle. A form goes through Form_Unload
 * first and, unless it refuses, is deleted later; other windows are gone when the call returns.
 * QPointers, which turn null when their object is deleted, show the moment each widget goes. No
 * event loop runs here, so the tests deliver pending deletions themselves.
 */
#include "platform/forms/Form.h"
#include "platform/messages/LayeredWindow.h"
#include "platform/messages/WindowHandles.h"

#include <QCoreApplication>
#include <QEvent>
#include <QPointer>
#include <QWidget>
#include <gtest/gtest.h>

namespace {

// A form that counts its Unload events and may refuse to go.
class CountingForm : public Form {
public:
    int unloads = 0;
    bool refuse = false;

protected:
    // Setting cancel to anything but 0 keeps the form; the count goes up either way, so a refused
    // unload is counted too.
    void Form_Unload(int& cancel) override
    {
        ++unloads;
        if (refuse)
            cancel = 1;
    }
};

// Carries out pending deleteLater requests at once; the null receiver means those of all objects
// in this thread.
void runDeferredDeletes()
{
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

}  // namespace

TEST(DestroyWindow, AFormUnloadsOnceInsteadOfBeingDeleted)
{
    QPointer<CountingForm> form = new CountingForm;
    const HWND handle = form->hWnd();
    int unloadedSignals = 0;
    QObject::connect(form, &Form::unloaded, [&] { ++unloadedSignals; });
    EXPECT_TRUE(DestroyWindow(handle));
    ASSERT_FALSE(form.isNull()) << "deleted at once, without its unload";
    EXPECT_EQ(form->unloads, 1);
    EXPECT_TRUE(form->isUnloaded());
    EXPECT_EQ(unloadedSignals, 1);
    // The form still exists until its deferred deletion runs, so its handle remains valid and the
    // call succeeds without a second unload.
    EXPECT_TRUE(DestroyWindow(handle));  // a second request changes nothing
    EXPECT_EQ(form->unloads, 1);
    runDeferredDeletes();
    EXPECT_TRUE(form.isNull());
    EXPECT_FALSE(WindowHandles::IsWindow(handle));
    EXPECT_FALSE(DestroyWindow(handle));
}

TEST(DestroyWindow, AFormOutlivesItsRunningHandler)
{
    QPointer<CountingForm> form = new CountingForm;
    {
        // While this scope is open the form counts as being inside a handler, and even delivering
        // deferred deletions must not destroy it. Once the scope has closed, the next delivery
        // does.
        Form::HandlerScope running(form);
        EXPECT_TRUE(DestroyWindow(form->hWnd()));
        runDeferredDeletes();
        EXPECT_FALSE(form.isNull()) << "destroyed while one of its handlers was running";
    }
    runDeferredDeletes();
    EXPECT_TRUE(form.isNull());
}

TEST(DestroyWindow, AFormThatRefusesStays)
{
    auto* form = new CountingForm;
    form->refuse = true;
    QPointer<CountingForm> alive = form;
    // The call reports success even though the form refuses. The form then stays alive, so the
    // test has to delete it.
    EXPECT_TRUE(DestroyWindow(form->hWnd()));
    runDeferredDeletes();
    ASSERT_FALSE(alive.isNull());
    EXPECT_EQ(form->unloads, 1);
    EXPECT_FALSE(form->isUnloaded());
    EXPECT_TRUE(WindowHandles::IsWindow(form->hWnd()));
    delete form;
}

TEST(DestroyWindow, AnyOtherWindowGoesAtOnce)
{
    QWidget owner;
    QPointer<QWidget> plain = new QWidget;
    const HWND plainHandle = WindowHandles::handleOf(plain);
    const HWND popup = CreateLayeredPopup(WindowHandles::handleOf(&owner));
    QPointer<QWidget> popupWidget = WindowHandles::windowFromHandle(popup);
    ASSERT_FALSE(popupWidget.isNull());

    EXPECT_TRUE(DestroyWindow(plainHandle));
    EXPECT_TRUE(DestroyWindow(popup));
    EXPECT_TRUE(plain.isNull());
    EXPECT_TRUE(popupWidget.isNull());
    EXPECT_FALSE(WindowHandles::IsWindow(plainHandle));
    EXPECT_FALSE(WindowHandles::IsWindow(popup));
}
