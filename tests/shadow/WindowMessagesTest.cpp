/*
 * Checks how window handles, window procedures and forms behave as message targets, and how
 * single-shot thread timers run. The registry tests use plain widgets and a pretended window of
 * another process. The form tests put a recording procedure on a form, drive the form through
 * ordinary Qt calls such as show(), move() and delete, and then filter the shared log by message
 * number. Where a test looks at a step after show(), it clears the log first, so that only the
 * messages of that step are counted.
 */
#include "platform/forms/Form.h"
#include "platform/messages/ThreadTimer.h"
#include "platform/services/DisplayInfo.h"
#include "tests/shadow/ShadowFakes.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QPointer>
#include <QTest>
#include <gtest/gtest.h>

namespace {

// One recorded message. The position is copied out of lParam while the procedure runs, because the
// log is read long after the sender's WINDOWPOS may be gone; for other messages it stays zeroed.
struct Seen {
    UINT uMsg;
    WPARAM wParam;
    WINDOWPOS pos;  // for WM_WINDOWPOSCHANGED
};

// A form whose procedure records every message it receives.
class RecordedForm : public ::testing::Test {
protected:
    void SetUp() override
    {
        form = new Form;
        form->setGeometry(100, 50, 400, 300);
        hWnd = form->hWnd();
        // The procedure captures the shared pointer by value, so the log exists for as long as the
        // procedure does and still takes the messages sent while the form is being deleted.
        auto log = seen;
        WindowHandles::SetWindowLong(hWnd, GWL_WNDPROC, [log](HWND, UINT m, WPARAM w, LPARAM l) {
            Seen s{m, w, {}};
            if (m == WM_WINDOWPOSCHANGED)
                s.pos = *reinterpret_cast<const WINDOWPOS*>(l);
            log->append(s);
            return LRESULT(0);
        });
    }
    // A test may have deleted the form already; the QPointer is null then, and deleting null does
    // nothing.
    void TearDown() override { delete form.data(); }

    // Returns copies in order of arrival, so first() and last() speak of time; each call filters
    // the log anew and sees what was recorded since.
    QList<Seen> of(UINT m) const
    {
        QList<Seen> out;
        for (const Seen& s : *seen)
            if (s.uMsg == m)
                out << s;
        return out;
    }

    ScopedDisplay display;
    QPointer<Form> form;
    HWND hWnd = 0;
    std::shared_ptr<QList<Seen>> seen = std::make_shared<QList<Seen>>();
};

TEST(WindowHandleRegistry, HandlesAreStableNonZeroAndDieWithTheirWindow)
{
    auto* w = new QWidget;
    const HWND h = WindowHandles::handleOf(w);
    EXPECT_NE(h, 0u);
    EXPECT_EQ(WindowHandles::handleOf(w), h);
    EXPECT_EQ(WindowHandles::windowFromHandle(h), w);
    EXPECT_TRUE(WindowHandles::IsWindow(h));
    std::uint32_t pid = 0;
    WindowHandles::GetWindowThreadProcessId(h, &pid);
    EXPECT_EQ(pid, WindowHandles::GetCurrentProcessId());
    delete w;
    EXPECT_FALSE(WindowHandles::IsWindow(h));
    EXPECT_EQ(WindowHandles::windowFromHandle(h), nullptr);
    // A new window never gets a dead window's handle.
    QWidget next;
    EXPECT_NE(WindowHandles::handleOf(&next), h);
}

TEST(WindowHandleRegistry, ForeignWindowsExistButCannotBeHookedOrFound)
{
    const HWND h = openOtherProcessWindow(4242);
    EXPECT_TRUE(WindowHandles::IsWindow(h));
    // The handle counts as a window, but no QWidget of this process stands behind it, so the
    // lookup gives null.
    EXPECT_EQ(WindowHandles::windowFromHandle(h), nullptr);
    std::uint32_t pid = 0;
    WindowHandles::GetWindowThreadProcessId(h, &pid);
    EXPECT_EQ(pid, 4242u);
    EXPECT_FALSE(WindowHandles::SetWindowLong(h, GWL_WNDPROC, WindowHandles::DefWindowProc));
    EXPECT_EQ(WindowHandles::GetLastError(), ERROR_ACCESS_DENIED);
    closeOtherProcessWindow(h);
    EXPECT_FALSE(WindowHandles::IsWindow(h));
}

TEST(WindowHandleRegistry, ReplacingAProcedureReturnsThePreviousOne)
{
    QWidget w;
    const HWND h = WindowHandles::handleOf(&w);
    // Answers 1 where the initial procedure answers 0, so each result below tells which of the two
    // ran.
    const WNDPROC first = [](HWND, UINT, WPARAM, LPARAM) { return LRESULT(1); };
    const WNDPROC previous = WindowHandles::SetWindowLong(h, GWL_WNDPROC, first);
    ASSERT_TRUE(previous);
    EXPECT_EQ(WindowHandles::CallWindowProc(previous, h, 5, 0, 0), 0);
    EXPECT_EQ(WindowHandles::SendMessage(h, 5, 0, 0), 1);
    const WNDPROC back = WindowHandles::SetWindowLong(h, GWL_WNDPROC, previous);
    EXPECT_EQ(WindowHandles::CallWindowProc(back, h, 5, 0, 0), 1);
    EXPECT_EQ(WindowHandles::SendMessage(h, 5, 0, 0), 0);

    EXPECT_FALSE(WindowHandles::SetWindowLong(0x7FFFFFF0, GWL_WNDPROC, first));
    EXPECT_EQ(WindowHandles::GetLastError(), ERROR_INVALID_WINDOW_HANDLE);
}

TEST(ThreadTimerTest, FiresOnceAfterItsDelayUnlessKilled)
{
    int fired = 0, killedFired = 0;
    QElapsedTimer clock;
    clock.start();
    const auto id = ThreadTimer::SetTimer(50, [&] { ++fired; });
    // Due 30 ms before the other timer, so had the kill not worked, it would have fired before the
    // wait for the other one ends.
    const auto killed = ThreadTimer::SetTimer(20, [&] { ++killedFired; });
    EXPECT_NE(id, 0u);
    EXPECT_NE(id, killed);
    EXPECT_TRUE(ThreadTimer::KillTimer(killed));
    EXPECT_FALSE(ThreadTimer::KillTimer(killed));
    EXPECT_TRUE(QTest::qWaitFor([&] { return fired > 0; }, 2000));
    EXPECT_GE(clock.elapsed(), 45);
    // Longer than the 50 ms delay, so a timer that repeated would have fired a second time by now.
    QTest::qWait(80);
    EXPECT_EQ(fired, 1);
    EXPECT_EQ(killedFired, 0);
    EXPECT_FALSE(ThreadTimer::KillTimer(id));
}

TEST_F(RecordedForm, ShowingSendsItsFramePositionWithTheShowFlagAndARestoredSize)
{
    form->show();
    const auto pos = of(WM_WINDOWPOSCHANGED);
    ASSERT_FALSE(pos.isEmpty());
    const Seen& shown = pos.last();
    EXPECT_EQ(shown.pos.flags & SWP_SHOWWINDOW, SWP_SHOWWINDOW);
    const QRect frame = form->frameGeometry();
    EXPECT_EQ(QRect(shown.pos.x, shown.pos.y, shown.pos.cx, shown.pos.cy), frame);
    EXPECT_EQ(shown.pos.hwnd, std::int32_t(hWnd));
    ASSERT_FALSE(of(WM_SIZE).isEmpty());
    EXPECT_EQ(of(WM_SIZE).last().wParam, SIZE_RESTORED);
}

TEST_F(RecordedForm, MovesResizesAndHidesAreReported)
{
    form->show();
    seen->clear();
    form->move(130, 70);
    ASSERT_FALSE(of(WM_WINDOWPOSCHANGED).isEmpty());
    EXPECT_EQ(of(WM_WINDOWPOSCHANGED).last().pos.x, form->frameGeometry().x());
    EXPECT_EQ(of(WM_WINDOWPOSCHANGED).last().pos.y, form->frameGeometry().y());
    EXPECT_EQ(of(WM_WINDOWPOSCHANGED).last().pos.flags, 0u);

    seen->clear();
    form->resize(420, 310);
    ASSERT_FALSE(of(WM_WINDOWPOSCHANGED).isEmpty());
    EXPECT_EQ(of(WM_WINDOWPOSCHANGED).last().pos.cx, form->frameGeometry().width());
    EXPECT_EQ(of(WM_WINDOWPOSCHANGED).last().pos.cy, form->frameGeometry().height());
    ASSERT_EQ(of(WM_SIZE).size(), 1);
    EXPECT_EQ(of(WM_SIZE)[0].wParam, SIZE_RESTORED);

    seen->clear();
    form->hide();
    ASSERT_EQ(of(WM_WINDOWPOSCHANGED).size(), 1);
    EXPECT_EQ(of(WM_WINDOWPOSCHANGED)[0].pos.flags, SWP_HIDEWINDOW);
}

TEST_F(RecordedForm, MinimisingHidesAndReportsTheSizeType)
{
    form->show();
    seen->clear();
    form->setWindowState(Qt::WindowMinimized);
    ASSERT_FALSE(of(WM_SIZE).isEmpty());
    EXPECT_EQ(of(WM_SIZE).last().wParam, SIZE_MINIMIZED);
    ASSERT_FALSE(of(WM_WINDOWPOSCHANGED).isEmpty());
    EXPECT_EQ(of(WM_WINDOWPOSCHANGED).first().pos.flags, SWP_HIDEWINDOW);

    seen->clear();
    form->setWindowState(Qt::WindowNoState);
    ASSERT_FALSE(of(WM_WINDOWPOSCHANGED).isEmpty());
    EXPECT_EQ(of(WM_WINDOWPOSCHANGED).first().pos.flags, SWP_SHOWWINDOW);
    EXPECT_EQ(of(WM_SIZE).last().wParam, SIZE_RESTORED);
}

TEST_F(RecordedForm, DisplayAndThemeChangesReachTheProcedure)
{
    display.fake->bpp = 16;
    DisplayWatcher::instance().notify();
    // The message has arrived by the time notify() returns, so there is no wait here; wParam
    // carries the new colour depth.
    ASSERT_EQ(of(WM_DISPLAYCHANGE).size(), 1);
    EXPECT_EQ(of(WM_DISPLAYCHANGE)[0].wParam, WPARAM(16));

    QEvent theme(QEvent::ThemeChange);
    QApplication::sendEvent(form, &theme);
    QEvent style(QEvent::StyleChange);
    QApplication::sendEvent(form, &style);
    // The two events together must give one message. It may come only once the event loop runs,
    // hence the wait, and the 20 ms after it leave time for a second one to show up.
    EXPECT_TRUE(QTest::qWaitFor([&] { return !of(WM_THEMECHANGED).isEmpty(); }, 1000));
    QTest::qWait(20);
    EXPECT_EQ(of(WM_THEMECHANGED).size(), 1);
}

TEST_F(RecordedForm, NcDestroyIsTheLastMessageAndTheHandleDiesWithIt)
{
    form->show();
    // The log outlives the form, so the messages of its destruction can be read afterwards;
    // TearDown then finds a null pointer.
    delete form.data();
    ASSERT_FALSE(seen->isEmpty());
    EXPECT_EQ(seen->last().uMsg, WM_NCDESTROY);
    EXPECT_EQ(of(WM_NCDESTROY).size(), 1);
    EXPECT_FALSE(WindowHandles::IsWindow(hWnd));
}

}  // namespace
