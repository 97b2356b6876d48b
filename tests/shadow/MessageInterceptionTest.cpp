/*
 * Exercises SubclassOwner, which hooks a window's procedure through a thunk and calls a handler
 * before or after the previous procedure. The fixture installs a recording procedure first, so
 * each test can compare what the handler saw with what was passed on. A hook's life is the main
 * thread: subclassing registers a thunk, message tables select what reaches the handler, and a
 * release only asks. A later message unhooks the thunk, and a timer frees it afterwards, so many
 * tests send a message after releasing and then wait.
 */
#include "platform/messages/LayeredWindow.h"
#include "platform/messages/ThreadTimer.h"
#include "shadow/MessageInterception.h"
#include "shadow/testing/ShadowTesting.h"
#include "tests/shadow/ShadowFakes.h"
#include "tests/shadow/ShadowTestAccess.h"

#include <QElapsedTimer>
#include <QPointer>
#include <QTest>
#include <QWidget>
#include <gtest/gtest.h>

namespace {

// An owner with two declared handlers. The last one (ordinal 1) records
// every call and does what the test asks; the first one (ordinal 2) only
// counts.
class TestOwner final : public SubclassOwner {
public:
    struct Call {
        bool before;
        UINT uMsg;
        // The result as it stood on entry, noted before setReturn can replace it.
        LRESULT returnSeen;
    };
    QList<Call> calls;
    int firstHandlerCalls = 0;
    // Applied in the before phase alone, whereas setReturn applies in both; an empty setReturn
    // leaves the result as it came in.
    bool setHandled = false;
    std::optional<LRESULT> setReturn;
    std::function<void(HWND)> during;  // runs inside the handler

protected:
    std::span<const Handler> zHandlers() const override
    {
        // The returned span merely points at the array, so the array has to be static to outlive
        // the call.
        static constexpr Handler handlers[] = {[](SubclassOwner& o, bool, bool&, LRESULT&, HWND, UINT, WPARAM, LPARAM,
                                                  std::intptr_t&) { ++static_cast<TestOwner&>(o).firstHandlerCalls; },
                                               [](SubclassOwner& o, bool before, bool& handled, LRESULT& ret, HWND h,
                                                  UINT m, WPARAM, LPARAM, std::intptr_t& user) {
                                                   auto& self = static_cast<TestOwner&>(o);
                                                   self.calls.append({before, m, ret});
                                                   // Counts calls in the hook's own user value, which
                                                   // the test of that value relies on.
                                                   ++user;
                                                   if (before && self.setHandled)
                                                       handled = true;
                                                   if (self.setReturn)
                                                       ret = *self.setReturn;
                                                   if (self.during) {
                                                       const auto during = self.during;  // it may clear itself
                                                       during(h);
                                                   }
                                               }};
        return handlers;
    }
};

constexpr UINT kA = 0x400, kB = 0x401, kC = 0x402;

class MessageInterception : public ::testing::Test {
protected:
    void SetUp() override
    {
        hWnd = WindowHandles::handleOf(window.get());
        // Has to precede any subclassing: the hook takes whatever procedure it finds as the one to
        // pass messages to.
        WindowHandles::SetWindowLong(hWnd, GWL_WNDPROC, previous.procedure());
    }

    // Hooks the test window with default settings and returns the address of its thunk. It uses
    // EXPECT because a gtest ASSERT cannot be used in a function that returns a value.
    std::uintptr_t subclass(TestOwner& o)
    {
        EXPECT_TRUE(o.ssc_Subclass(hWnd));
        return o.zMap_VFunction(hWnd, true);
    }
    LRESULT send(UINT m, WPARAM w = 7, LPARAM l = 9) { return WindowHandles::SendMessage(hWnd, m, w, l); }
    QList<UINT> previousMessages() const
    {
        QList<UINT> out;
        for (const auto& c : *previous.calls)
            out << c.uMsg;
        return out;
    }

    // Held by pointer so that a test can give the widget up to a hook that destroys it.
    std::unique_ptr<QWidget> window = std::make_unique<QWidget>();
    HWND hWnd = 0;
    RecordingProcedure previous;
    TestOwner owner;
    ScopedReports reports;
};

TEST_F(MessageInterception, SubclassingTheSameWindowTwiceFailsAndKeepsTheFirstHook)
{
    const auto thunk = subclass(owner);
    owner.zAddMsg(kA, SubclassOwner::MsgTable::Before, thunk);
    EXPECT_FALSE(owner.ssc_Subclass(hWnd));
    EXPECT_EQ(reports.reports, (QList<ScopedReports::Report>{{"ssc_Subclass", "Window handle is already subclassed"}}));
    ASSERT_EQ(registryOf(owner)->size(), 1u);
    // Registry entries pair a key, "h" followed by the window handle, with the thunk's address;
    // the refused call left the first entry alone.
    EXPECT_EQ(registryOf(owner)->front().first, QStringLiteral("h%1").arg(hWnd));
    EXPECT_EQ(registryOf(owner)->front().second, thunk);

    EXPECT_EQ(send(kA), RecordingProcedure::answerFor(kA));
    ASSERT_EQ(owner.calls.size(), 1);
    EXPECT_TRUE(owner.calls[0].before);
    EXPECT_EQ(previousMessages(), QList<UINT>{kA});
}

struct SubclassFailure {
    const char* name;
    std::function<HWND(HWND)> window;  // from the test window's handle
    int ordinal;
    // 0 lets the allocation succeed; another value is the error it fails with, which appears again
    // in the text.
    std::uint32_t allocationError;
    const char* text;
};

class SubclassFailures : public MessageInterception, public ::testing::WithParamInterface<SubclassFailure> {};

TEST_P(SubclassFailures, ReportAndLeaveTheWindowAsItWas)
{
    const SubclassFailure& c = GetParam();
    if (c.allocationError)
        failNextThunkAllocation(c.allocationError);
    EXPECT_FALSE(owner.ssc_Subclass(c.window(hWnd), 0, c.ordinal));
    EXPECT_EQ(reports.reports, (QList<ScopedReports::Report>{{"ssc_Subclass", c.text}}));
    // Nothing registered, the window's procedure untouched.
    EXPECT_TRUE(!registryOf(owner) || registryOf(owner)->empty());
    // Goes to the test window, also in the rows that tried to hook a different handle.
    EXPECT_EQ(send(kA), RecordingProcedure::answerFor(kA));
    EXPECT_EQ(previousMessages(), QList<UINT>{kA});
    EXPECT_TRUE(owner.calls.isEmpty());
}

// TestOwner declares two handlers, so 0 and 3 are the nearest ordinals without one. The other rows
// use the valid ordinal 1, so that just the condition they are named after fails.
INSTANTIATE_TEST_SUITE_P(
    Cases, SubclassFailures,
    ::testing::Values(
        SubclassFailure{"NullHandle", [](HWND) { return HWND(0); }, 1, 0, "Invalid window handle"},
        SubclassFailure{"DestroyedWindow",
                        [](HWND) {
                            // Yields a handle that did belong to a window but no longer does.
                            auto* w = new QWidget;
                            const HWND h = WindowHandles::handleOf(w);
                            delete w;
                            return h;
                        },
                        1, 0, "Invalid window handle"},
        SubclassFailure{"OtherProcess",
                        [](HWND) { return openOtherProcessWindow(WindowHandles::GetCurrentProcessId() + 1); }, 1, 0,
                        "Window handle belongs to another process"},
        SubclassFailure{"OrdinalZero", [](HWND h) { return h; }, 0, 0, "Callback method not found"},
        SubclassFailure{"OrdinalPastTheFirstHandler", [](HWND h) { return h; }, 3, 0, "Callback method not found"},
        SubclassFailure{"AllocationFails", [](HWND h) { return h; }, 1, 8, "VirtualAlloc failed, error: 8"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(MessageInterception, OrdinalsCountBackFromTheLastDeclaredHandler)
{
    // Ordinal 2 of two handlers is the first declared one, the one that only counts.
    ASSERT_TRUE(owner.ssc_Subclass(hWnd, 0, 2));
    owner.ssc_HookMessages(hWnd, SubclassOwner::MSG_BEFORE, {int(kA)});
    send(kA);
    EXPECT_EQ(owner.firstHandlerCalls, 1);
    EXPECT_TRUE(owner.calls.isEmpty());
}

TEST_F(MessageInterception, UserValueIsHandedByReferenceAndKept)
{
    ASSERT_TRUE(owner.ssc_Subclass(hWnd, 41));
    owner.ssc_HookMessages(hWnd, SubclassOwner::MSG_BEFORE_AND_AFTER, {int(kA)});
    send(kA);
    // The handler ran in both phases and added one each time: 41 + 2 = 43. The thunk keeps the sum
    // between calls.
    EXPECT_EQ(SubclassOwner::zThunkAt(owner.zMap_VFunction(hWnd, false))->userValue, 43);
}

TEST_F(MessageInterception, RegisteringAgainChangesNothingAndFreedSlotsAreReused)
{
    const auto thunk = subclass(owner);
    // Element 0 holds the number of slots in use, and the messages follow from element 1. A
    // message value of 0 marks a freed slot.
    const auto& table = SubclassOwner::zThunkAt(thunk)->before;
    EXPECT_TRUE(owner.zAddMsg(kA, SubclassOwner::MsgTable::Before, thunk));
    EXPECT_TRUE(owner.zAddMsg(kB, SubclassOwner::MsgTable::Before, thunk));
    EXPECT_TRUE(owner.zAddMsg(kA, SubclassOwner::MsgTable::Before, thunk));
    // Three calls but two messages: the second kA was found and not stored again.
    EXPECT_EQ(table[0], 2);
    owner.zRemoveMsg(kA, SubclassOwner::MsgTable::Before, thunk);
    // Removal clears the slot without lowering the count, so kB behind it is still within the
    // range searched.
    EXPECT_EQ(table[0], 2);
    EXPECT_EQ(table[1], 0);
    // Takes over the slot kA left, so the count stays at 2.
    EXPECT_TRUE(owner.zAddMsg(kC, SubclassOwner::MsgTable::Before, thunk));
    EXPECT_EQ(table[0], 2);
    EXPECT_EQ(table[1], std::int32_t(kC));
    EXPECT_EQ(table[2], std::int32_t(kB));

    send(kA);
    send(kC);
    // kA was removed, so just kC gets to the handler.
    ASSERT_EQ(owner.calls.size(), 1);
    EXPECT_EQ(owner.calls[0].uMsg, kC);
}

TEST_F(MessageInterception, TheThirtyThirdMessageFailsAndTheOthersKeepWorking)
{
    const auto thunk = subclass(owner);
    QVariantList messages;
    for (int m = 0; m < 34; ++m)
        messages << int(0x500 + m);
    // Offers 0x500 to 0x521, 34 messages for 32 slots. The last one stored is 0x51F, in slot 32.
    owner.ssc_HookMessages(hWnd, SubclassOwner::MSG_BEFORE, messages);
    const auto& table = SubclassOwner::zThunkAt(thunk)->before;
    EXPECT_EQ(table[0], 32);
    EXPECT_EQ(table[32], 0x500 + 31);
    // One report: the rest of the list is no longer tried for that table.
    EXPECT_EQ(reports.reports,
              (QList<ScopedReports::Report>{{"zAddMsg",
                                             "Message table overflow. Either increase the value of Const "
                                             "MSG_ENTRIES or use ALL_MESSAGES instead of specific message values"}}));
    EXPECT_FALSE(owner.zAddMsg(0x600, SubclassOwner::MsgTable::Before, thunk));
    EXPECT_EQ(table[0], 32);
    // A message already held still registers without growing the table.
    EXPECT_TRUE(owner.zAddMsg(0x500, SubclassOwner::MsgTable::Before, thunk));

    send(0x500);
    send(0x500 + 31);
    // The first message that found no slot; it goes past the handler, so the count below stays at
    // 2.
    send(0x500 + 32);
    ASSERT_EQ(owner.calls.size(), 2);
    EXPECT_EQ(owner.calls[1].uMsg, UINT(0x500 + 31));
}

TEST_F(MessageInterception, OnlyIntegerElementsOfTheListAreRegistered)
{
    const auto thunk = subclass(owner);
    // The quint8, qint16 and int elements are taken, in list order. The string, the double and the
    // qint64 are skipped without a report, even though the last holds a whole number.
    owner.ssc_HookMessages(hWnd, SubclassOwner::MSG_AFTER,
                           {QString("0x400"), 2.5, QVariant::fromValue<quint8>(5), QVariant::fromValue<qint16>(kB),
                            QVariant::fromValue<qint64>(kC), int(kA)});
    const auto& table = SubclassOwner::zThunkAt(thunk)->after;
    EXPECT_EQ(table[0], 3);
    EXPECT_EQ((std::vector<std::int32_t>(table.begin() + 1, table.begin() + 4)),
              (std::vector<std::int32_t>{5, std::int32_t(kB), std::int32_t(kA)}));
    EXPECT_EQ(SubclassOwner::zThunkAt(thunk)->before[0], 0);
}

TEST_F(MessageInterception, AMessageAfterAllMessagesNarrowsTheTableToThatMessage)
{
    const auto thunk = subclass(owner);
    owner.ssc_HookMessages(hWnd, SubclassOwner::MSG_BEFORE, {SubclassOwner::ALL_MESSAGES});
    send(kA);
    send(kB);
    EXPECT_EQ(owner.calls.size(), 2);

    // The single message replaces the all-messages setting instead of joining it, so kA, seen
    // before, no longer reaches the handler.
    owner.ssc_HookMessages(hWnd, SubclassOwner::MSG_BEFORE, {int(kC)});
    const auto& table = SubclassOwner::zThunkAt(thunk)->before;
    EXPECT_EQ(table[0], 1);
    EXPECT_EQ(table[1], std::int32_t(kC));
    send(kA);
    send(kC);
    ASSERT_EQ(owner.calls.size(), 3);
    EXPECT_EQ(owner.calls[2].uMsg, kC);
}

TEST_F(MessageInterception, AMessageInNeitherTableReachesOnlyThePreviousProcedure)
{
    subclass(owner);
    owner.ssc_HookMessages(hWnd, SubclassOwner::MSG_BEFORE_AND_AFTER, {int(kA)});
    // Uses parameters other than send's defaults, to show that the caller's own values get
    // through.
    EXPECT_EQ(send(kB, 11, 22), RecordingProcedure::answerFor(kB));
    EXPECT_TRUE(owner.calls.isEmpty());
    ASSERT_EQ(previous.calls->size(), 1);
    EXPECT_EQ(previous.calls->at(0).hWnd, hWnd);
    EXPECT_EQ(previous.calls->at(0).wParam, WPARAM(11));
    EXPECT_EQ(previous.calls->at(0).lParam, LPARAM(22));
}

struct HandledCase {
    const char* name;
    // Empty means that the handler marks the message handled but sets no result; the sender then
    // gets 0.
    std::optional<LRESULT> handlerReturn;
    LRESULT expected;
};

class HandledInBefore : public MessageInterception, public ::testing::WithParamInterface<HandledCase> {};

TEST_P(HandledInBefore, KeepsTheMessageFromThePreviousProcedureAndTheAfterPhase)
{
    subclass(owner);
    // Registers the after phase too, so its missing call shows that it was skipped and not merely
    // never asked for.
    owner.ssc_HookMessages(hWnd, SubclassOwner::MSG_BEFORE_AND_AFTER, {int(kA)});
    owner.setHandled = true;
    owner.setReturn = GetParam().handlerReturn;
    EXPECT_EQ(send(kA), GetParam().expected);
    EXPECT_TRUE(previous.calls->isEmpty());
    ASSERT_EQ(owner.calls.size(), 1);
    EXPECT_TRUE(owner.calls[0].before);
}

INSTANTIATE_TEST_SUITE_P(Cases, HandledInBefore,
                         ::testing::Values(HandledCase{"ReturnSet", 77, 77},
                                           HandledCase{"ReturnLeftAlone", std::nullopt, 0}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(MessageInterception, BothTablesCallTheHandlerTwiceAndTheAfterPhaseSeesThePreviousResult)
{
    subclass(owner);
    owner.ssc_HookMessages(hWnd, SubclassOwner::MSG_BEFORE_AND_AFTER, {int(kA)});
    EXPECT_EQ(send(kA), RecordingProcedure::answerFor(kA));
    ASSERT_EQ(owner.calls.size(), 2);
    EXPECT_TRUE(owner.calls[0].before);
    // Nothing has answered yet in the before phase, so the result still has its starting value, 0.
    EXPECT_EQ(owner.calls[0].returnSeen, 0);
    EXPECT_FALSE(owner.calls[1].before);
    EXPECT_EQ(owner.calls[1].returnSeen, RecordingProcedure::answerFor(kA));
    EXPECT_EQ(previousMessages(), QList<UINT>{kA});

    // The after phase may change what the window procedure returns.
    owner.setReturn = 5;
    // The message is not marked handled, so the previous procedure still runs in between; the 5
    // that comes back is the after phase's.
    EXPECT_EQ(send(kA), 5);
}

TEST_F(MessageInterception, AfterReleaseTheNextMessagePassesUnchangedThenTheHookGoesAndIsFreedLater)
{
    const auto thunk = subclass(owner);
    owner.ssc_HookMessages(hWnd, SubclassOwner::MSG_BEFORE_AND_AFTER, {int(kA)});
    // Release drops the registry entry at once but just marks the thunk, which stays hooked until
    // the next message passes through it.
    owner.ssc_Release(hWnd);
    EXPECT_TRUE(registryOf(owner)->empty());
    ASSERT_NE(SubclassOwner::zThunkAt(thunk), nullptr);
    EXPECT_EQ(SubclassOwner::zThunkAt(thunk)->releaseState, SubclassOwner::RELEASE_ASKED);

    // This message does the unhooking. It skips the handler, reaches the previous procedure with
    // its parameters intact and starts the timer that frees the thunk.
    EXPECT_EQ(send(kA, 3, 4), RecordingProcedure::answerFor(kA));
    EXPECT_TRUE(owner.calls.isEmpty());
    EXPECT_EQ(previous.calls->at(0).wParam, WPARAM(3));
    // Unhooked: the thunk no longer sees messages, but lives until its timer.
    ASSERT_NE(SubclassOwner::zThunkAt(thunk), nullptr);
    EXPECT_NE(SubclassOwner::zThunkAt(thunk)->releaseTimer, 0u);
    send(kB);
    EXPECT_EQ(previousMessages(), (QList<UINT>{kA, kB}));

    QElapsedTimer clock;
    clock.start();
    ASSERT_TRUE(waitUntilFreed(thunk));
    // The clock started after the timer did, so the measured wait can fall somewhat short of the
    // timer's full period.
    EXPECT_GE(clock.elapsed(), 90);
    EXPECT_EQ(owner.zMap_VFunction(hWnd, true), 0u);
}

TEST_F(MessageInterception, AMessageThatStillReachesAPendingThunkCancelsAndRearmsItsRelease)
{
    const auto thunk = subclass(owner);
    // Take the installed thunk procedure out and put it back, keeping a copy
    // through which a late message can still arrive.
    const WNDPROC thunkProc = WindowHandles::SetWindowLong(hWnd, GWL_WNDPROC, previous.procedure());
    // SetWindowLong returns the procedure it replaces, so thunkProc is the thunk's own, and this
    // call puts it back in place.
    WindowHandles::SetWindowLong(hWnd, GWL_WNDPROC, thunkProc);
    owner.ssc_Release(hWnd);
    send(kA);
    ssc_Thunk* t = SubclassOwner::zThunkAt(thunk);
    ASSERT_NE(t, nullptr);
    const auto firstTimer = t->releaseTimer;
    ASSERT_NE(firstTimer, 0u);

    // The window no longer leads to the thunk, so the message is handed to it directly. It must
    // still be passed on, and the release must start over with a new timer.
    EXPECT_EQ(WindowHandles::CallWindowProc(thunkProc, hWnd, kB, 0, 0), RecordingProcedure::answerFor(kB));
    EXPECT_FALSE(ThreadTimer::KillTimer(firstTimer));  // already cancelled
    EXPECT_NE(t->releaseTimer, 0u);
    EXPECT_NE(t->releaseTimer, firstTimer);
    EXPECT_TRUE(waitUntilFreed(thunk));
}

TEST_F(MessageInterception, WindowDestroyedWhileHookedPassesNcDestroyThenFreesTheThunk)
{
    const auto thunk = subclass(owner);
    owner.ssc_HookMessages(hWnd, SubclassOwner::MSG_BEFORE_AND_AFTER, {int(WM_NCDESTROY)});
    // Sent by hand, so the widget itself lives on and can take the later kA that proves the hook
    // is off.
    send(WM_NCDESTROY);
    ASSERT_EQ(owner.calls.size(), 2);
    EXPECT_EQ(previousMessages(), QList<UINT>{WM_NCDESTROY});
    ASSERT_NE(SubclassOwner::zThunkAt(thunk), nullptr);
    // The state differs from RELEASE_ASKED because nobody called ssc_Release; the destroy message
    // alone led to the unhooking.
    EXPECT_EQ(SubclassOwner::zThunkAt(thunk)->releaseState, SubclassOwner::WINDOW_DESTROYED);
    send(kA);
    EXPECT_EQ(owner.calls.size(), 2);  // unhooked

    ASSERT_TRUE(waitUntilFreed(thunk));
    // The key is still there, but names a dead thunk: release only forgets it.
    ASSERT_EQ(registryOf(owner)->size(), 1u);
    // The key still leads to an address, but a freed thunk is looked up as 0.
    EXPECT_EQ(owner.zMap_VFunction(hWnd, false), 0u);
    owner.ssc_Release(hWnd);
    EXPECT_TRUE(registryOf(owner)->empty());
    EXPECT_TRUE(reports.reports.isEmpty());
}

TEST_F(MessageInterception, AProcedureWhoseThunkIsGoneStillPassesMessagesOn)
{
    const auto thunk = subclass(owner);
    // What a hook put in front of this one later holds as its previous one.
    const WNDPROC hookProcedure = WindowHandles::GetWindowProc(hWnd);
    owner.ssc_Release(hWnd);
    send(WM_NCDESTROY);  // the window goes: the thunk is unhooked and freed
    ASSERT_TRUE(waitUntilFreed(thunk));
    // The thunk's data is gone by now, so the procedure must find the previous one without it.
    EXPECT_EQ(WindowHandles::CallWindowProc(hookProcedure, hWnd, kC, 1, 2), RecordingProcedure::answerFor(kC));
    EXPECT_EQ(previousMessages(), (QList<UINT>{WM_NCDESTROY, kC}));
}

TEST_F(MessageInterception, NestedDispatchKeepsTheHookUntilTheOutermostReturns)
{
    const auto thunk = subclass(owner);
    owner.ssc_HookMessages(hWnd, SubclassOwner::MSG_BEFORE, {int(kA), int(kB)});
    // Stays at -1 if the handler never runs, which the check for 1 would catch.
    int depthSeenInside = -1;
    owner.during = [&](HWND h) {
        owner.during = nullptr;
        owner.ssc_Release(h);
        // A message sent from inside the handler passes straight through.
        WindowHandles::SendMessage(h, kB, 0, 0);
        depthSeenInside = SubclassOwner::zThunkAt(thunk)->nestingDepth;
        // Still hooked: the nested message did not unhook.
        EXPECT_EQ(SubclassOwner::zThunkAt(thunk)->releaseTimer, 0u);
    };
    EXPECT_EQ(send(kA), RecordingProcedure::answerFor(kA));
    // Read after the nested kB had returned, so just the outer dispatch of kA is still counted.
    EXPECT_EQ(depthSeenInside, 1);
    EXPECT_EQ(owner.calls.size(), 1);
    // kB comes first because it is sent from the before phase of kA, when kA has not yet been
    // passed on. The release came before it, so it did not reach the handler.
    EXPECT_EQ(previousMessages(), (QList<UINT>{kB, kA}));
    ssc_Thunk* t = SubclassOwner::zThunkAt(thunk);
    ASSERT_NE(t, nullptr);
    EXPECT_EQ(t->nestingDepth, 0);
    // The timer starts once the outermost dispatch has returned, as freeing the thunk earlier
    // would pull it from under the running handler.
    EXPECT_NE(t->releaseTimer, 0u);
    EXPECT_TRUE(waitUntilFreed(thunk));
}

TEST_F(MessageInterception, AReleasedHookBehindALaterOneStaysUntilThatOneHasGone)
{
    const auto first = subclass(owner);
    owner.ssc_HookMessages(hWnd, SubclassOwner::MSG_BEFORE, {int(kA)});
    TestOwner later;
    // The second hook sits in front: the window calls its procedure, which passes messages on to
    // the first one's.
    const auto second = subclass(later);
    later.ssc_HookMessages(hWnd, SubclassOwner::MSG_BEFORE, {int(kA)});

    owner.ssc_Release(hWnd);
    // The first hook is not the window's current procedure, so neither message can unhook it;
    // taking it out now would break the chain the later hook relies on.
    send(kA);
    send(kA);
    // The later hook keeps working; the first one passes messages through.
    EXPECT_EQ(later.calls.size(), 2);
    EXPECT_TRUE(owner.calls.isEmpty());
    EXPECT_EQ(previousMessages(), (QList<UINT>{kA, kA}));
    // Gives a timer started too early time to free the thunk, which the next check would reveal.
    QTest::qWait(150);
    ASSERT_NE(SubclassOwner::zThunkAt(first), nullptr);

    later.ssc_Release(hWnd);
    send(kB);  // the later hook leaves the window
    send(kB);  // then the first one
    EXPECT_TRUE(waitUntilFreed(second));
    EXPECT_TRUE(waitUntilFreed(first));
    send(kC);
    // The full list shows that no message was lost or doubled while the two hooks left one after
    // the other.
    EXPECT_EQ(previousMessages(), (QList<UINT>{kA, kA, kB, kB, kC}));
    EXPECT_EQ(later.calls.size(), 2);
}

TEST_F(MessageInterception, AnOwnerThatHasEndedIsNeverCalledAndItsWindowCanBeDestroyed)
{
    auto gone = std::make_unique<TestOwner>();
    ASSERT_TRUE(gone->ssc_Subclass(hWnd, 0, 1, nullptr, nullptr, true));
    gone->ssc_HookMessages(hWnd, SubclassOwner::MSG_BEFORE, {SubclassOwner::ALL_MESSAGES});
    // Looked up while the owner still exists, as the registry goes with it.
    const auto thunk = gone->zMap_VFunction(hWnd, false);
    gone.reset();  // ends without releasing its hook

    QPointer<QWidget> watched = window.get();
    // Gives up ownership first; otherwise the fixture would delete the widget a second time.
    window.release();  // the hook's destroyer deletes it
    // The first message after the owner's end finds the handler lost. It still gets the previous
    // procedure's answer, and the window is destroyed along the way.
    EXPECT_EQ(send(kA), RecordingProcedure::answerFor(kA));
    EXPECT_EQ(SubclassOwner::zThunkAt(thunk)->releaseState, SubclassOwner::HANDLER_LOST);
    EXPECT_TRUE(watched.isNull());
    EXPECT_FALSE(WindowHandles::IsWindow(hWnd));
    EXPECT_TRUE(waitUntilFreed(thunk));
}

TEST_F(MessageInterception, ReleaseAllWithoutARegistryDoesNothing)
{
    owner.ssc_ReleaseAll();
    // The registry is optional: it is absent until a window is subclassed, whereas releasing the
    // last hook leaves it present but empty.
    EXPECT_FALSE(registryOf(owner).has_value());
    EXPECT_TRUE(reports.reports.isEmpty());
}

TEST_F(MessageInterception, ReleaseAllReleasesEveryLiveHook)
{
    QWidget second;
    const HWND hWnd2 = WindowHandles::handleOf(&second);
    const auto t1 = subclass(owner);
    ASSERT_TRUE(owner.ssc_Subclass(hWnd2));
    const auto t2 = owner.zMap_VFunction(hWnd2, false);
    owner.ssc_ReleaseAll();
    EXPECT_TRUE(registryOf(owner)->empty());
    EXPECT_EQ(SubclassOwner::zThunkAt(t1)->releaseState, SubclassOwner::RELEASE_ASKED);
    EXPECT_EQ(SubclassOwner::zThunkAt(t2)->releaseState, SubclassOwner::RELEASE_ASKED);
    // Each window needs a message of its own, because a released thunk is unhooked by the next
    // message that reaches it.
    send(kA);
    WindowHandles::SendMessage(hWnd2, kA, 0, 0);
    EXPECT_TRUE(waitUntilFreed(t1));
    EXPECT_TRUE(waitUntilFreed(t2));
}

TEST_F(MessageInterception, LookupReportsOnlyWhatTheCallerAsksFor)
{
    // With no registry yet, the report says that nothing has been initialized; with one that lacks
    // the window, it says that the thunk does not exist. Passing false gives the same 0 without a
    // report, hence two reports from three failed lookups.
    EXPECT_EQ(owner.zMap_VFunction(hWnd, true), 0u);
    subclass(owner);
    QWidget other;
    const HWND otherHandle = WindowHandles::handleOf(&other);
    EXPECT_EQ(owner.zMap_VFunction(otherHandle, true), 0u);
    EXPECT_EQ(owner.zMap_VFunction(otherHandle, false), 0u);
    EXPECT_EQ(reports.reports, (QList<ScopedReports::Report>{{"zMap_VFunction", "Thunk hasn't been initialized"},
                                                             {"zMap_VFunction", "Thunk type for 0 does not exist"}}));
}

}  // namespace
