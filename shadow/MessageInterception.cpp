/*
 * Puts a window procedure in front of a window's existing one and routes chosen messages to an
 * owner's handler before or after that previous procedure. ssc_Subclass makes a thunk, registers
 * it with the owner and installs a ThunkProcedure, which looks the thunk up by address on each
 * message. Releasing takes two stages: ssc_Release drops the registry entry and marks the thunk,
 * then the thunk leaves the window when a message next finishes in it, and a timer frees it
 * afterwards. ssc_HookMessages has an effect only after ssc_Subclass has succeeded for the same
 * window.
 */
#include "shadow/MessageInterception.h"

#include "platform/messages/LayeredWindow.h"
#include "platform/messages/ThreadTimer.h"
#include "shadow/testing/ShadowTesting.h"

#include <QMetaType>
#include <unordered_map>

namespace {

// The live thunks. Addresses are never reused, so a freed thunk's address
// stays dead for good.
struct ThunkHeap {
    std::unordered_map<std::uintptr_t, std::unique_ptr<ssc_Thunk>> live;
    // A counter, not real memory: allocateThunk hands out 0x40000, then 0x41000, and so on. Since
    // 0 is not handed out, it can stand for failure.
    std::uintptr_t next = 0x40000;
    // Error code for the next allocation to fail with; 0 lets it succeed.
    std::uint32_t failNext = 0;
};

// One heap serves all owners, because a thunk can outlive the owner that made it. Nothing locks
// it, so hooking, releasing and message handling belong on one thread.
ThunkHeap& heap()
{
    static ThunkHeap h;
    return h;
}

// Returns 0 on failure, with the reason left in the last-error value for ssc_Subclass to report.
std::uintptr_t allocateThunk()
{
    ThunkHeap& h = heap();
    if (h.failNext != 0) {
        WindowHandles::SetLastError(h.failNext);
        // The failure is used up here, so the allocation after this one succeeds again.
        h.failNext = 0;
        return 0;
    }
    const std::uintptr_t address = h.next;
    h.next += 0x1000;
    auto thunk = std::make_unique<ssc_Thunk>();
    thunk->address = address;
    h.live.emplace(address, std::move(thunk));
    return address;
}

void freeThunk(std::uintptr_t address)
{
    heap().live.erase(address);
}

// Handle 42 gives "h42".
QString registryKey(HWND hWnd)
{
    return QStringLiteral("h") + QString::number(hWnd);
}

bool inTable(const ssc_Thunk::MsgTable& table, UINT uMsg)
{
    // Only the first count slots are looked at; what lies beyond them may be left over from a
    // table that was cleared.
    const std::int32_t count = table[0];
    if (count == SubclassOwner::ALL_MESSAGES)
        return true;
    for (std::int32_t i = 1; i <= count; ++i)
        if (table[i] == static_cast<std::int32_t>(uMsg))
            return true;
    return false;
}

// The release procedure: the timer's callback frees the thunk.
void releaseThunk(std::uintptr_t address)
{
    ssc_Thunk* t = SubclassOwner::zThunkAt(address);
    if (!t)
        return;
    // The timer's id is kept only in the thunk, so the timer has to be stopped before the thunk
    // goes.
    if (t->releaseTimer != 0) {
        ThreadTimer::KillTimer(t->releaseTimer);
        t->releaseTimer = 0;
    }
    freeThunk(address);
}

LRESULT callPrevious(ssc_Thunk* t, HWND hWnd, UINT uMsg, WPARAM wParam, LPARAM lParam)
{
    // A message still arrives although the thunk was due to be freed, through a hook that sits in
    // front. The timer is stopped so that it cannot free the thunk while the previous procedure
    // runs; thunkWindowProc starts a new one when the message is done.
    if (t->releaseTimer != 0) {
        ThreadTimer::KillTimer(t->releaseTimer);
        t->releaseTimer = 0;
    }
    return WindowHandles::CallWindowProc(t->previous, hWnd, uMsg, wParam, lParam);
}

// Calls the owner's handler while the owner lives; once it has ended the
// thunk only passes messages on.
void callHandler(ssc_Thunk* t, bool before, bool& handled, LRESULT& ret, HWND hWnd, UINT uMsg, WPARAM wParam,
                 LPARAM lParam)
{
    if (t->ownerAlive.expired()) {
        t->releaseState = SubclassOwner::HANDLER_LOST;
        return;
    }
    // The handler gets references: handled and ret decide what thunkWindowProc does next, and a
    // change to userValue is kept for the following calls.
    t->handler(*t->owner, before, handled, ret, hWnd, uMsg, wParam, lParam, t->userValue);
}

// Declared early because ThunkProcedure calls it, while its body needs isFrontProcedure, which in
// turn needs ThunkProcedure to be complete.
LRESULT thunkWindowProc(std::uintptr_t address, HWND hWnd, UINT uMsg, WPARAM wParam, LPARAM lParam);

// The window procedure installed for a hooked window: it finds its thunk by
// address, so a procedure whose thunk is gone only passes messages on, to
// the procedure that was current when the hook was made (a hook put in
// front later may still call this one after the thunk was freed).
struct ThunkProcedure {
    std::uintptr_t address;
    // Shared, because the procedure is stored in the window before the previous one is known.
    // ssc_Subclass fills the slot afterwards and the stored copy sees the value.
    std::shared_ptr<const WNDPROC> previous;
    LRESULT operator()(HWND hWnd, UINT uMsg, WPARAM wParam, LPARAM lParam) const
    {
        if (!SubclassOwner::zThunkAt(address))
            return previous ? WindowHandles::CallWindowProc(*previous, hWnd, uMsg, wParam, lParam) : 0;
        return thunkWindowProc(address, hWnd, uMsg, wParam, lParam);
    }
};

// Whether the window's current procedure is this thunk's. When another hook
// was put in front later, that hook calls this thunk as its previous
// procedure, and restoring the window's procedure from here would cut it off.
bool isFrontProcedure(std::uintptr_t address, HWND hWnd)
{
    const WNDPROC current = WindowHandles::GetWindowProc(hWnd);
    // Another thunk's procedure has the same type, so the type alone does not settle it and the
    // address is compared as well.
    const ThunkProcedure* front = current ? current.target<ThunkProcedure>() : nullptr;
    return front && front->address == address;
}

LRESULT thunkWindowProc(std::uintptr_t address, HWND hWnd, UINT uMsg, WPARAM wParam, LPARAM lParam)
{
    ssc_Thunk* t = SubclassOwner::zThunkAt(address);
    LRESULT ret = 0;
    bool handled = false;
    // Handlers and previous procedures can send messages to the same window and so enter here
    // again. The depth shows when the outermost call is ending, the only point at which the thunk
    // may leave the window.
    ++t->nestingDepth;
    // Only a thunk in normal use (state 0) is marked here, so a release already asked for keeps
    // its own state.
    if (t->releaseState == 0 && t->ownerAlive.expired())
        t->releaseState = SubclassOwner::HANDLER_LOST;
    if (t->releaseState == 0) {
        if (inTable(t->before, uMsg))
            callHandler(t, true, handled, ret, hWnd, uMsg, wParam, lParam);
        // A before-handler that sets handled keeps the message from the previous procedure and
        // from the after-handler; ret is then the answer it gave.
        if (!handled) {
            // The previous procedure's result goes into ret before the after-handler runs, so that
            // handler can read it and replace it.
            ret = callPrevious(t, hWnd, uMsg, wParam, lParam);
            if (inTable(t->after, uMsg))
                callHandler(t, false, handled, ret, hWnd, uMsg, wParam, lParam);
        }
    } else {
        ret = callPrevious(t, hWnd, uMsg, wParam, lParam);
    }

    --t->nestingDepth;
    // Overrides any other state, since with the window gone it no longer matters whether this
    // procedure is in front.
    if (uMsg == WM_NCDESTROY)
        t->releaseState = SubclassOwner::WINDOW_DESTROYED;
    if (t->nestingDepth != 0 || t->releaseState == 0)
        return ret;
    // Behind a later hook the thunk stays as a pass-through until that hook
    // has gone; after WM_NCDESTROY no message comes any more and it may go.
    if (!t->unhooked) {
        const bool inFront = isFrontProcedure(address, hWnd);
        if (!inFront && t->releaseState != SubclassOwner::WINDOW_DESTROYED)
            return ret;
        // Restored only from the front; further back this would remove the hooks installed later.
        if (inFront)
            WindowHandles::SetWindowLong(hWnd, GWL_WNDPROC, t->previous);
        t->unhooked = true;
        // Reached with HANDLER_LOST only when this thunk was in front, so the previous procedure
        // is already back and receives the messages that destroying the window sends.
        if (t->releaseState == SubclassOwner::HANDLER_LOST && t->destroyer)
            DestroyWindow(hWnd);
    }
    // Freed later rather than here, as a hook that was in front may still pass messages on. Each
    // such message stops this timer and sets it again, so the thunk goes 100 ms after the last
    // one. The callback captures the address, not the pointer.
    t->releaseTimer = ThreadTimer::SetTimer(SubclassOwner::RELEASE_DELAY_MS, [address] { releaseThunk(address); });
    return ret;
}

}  // namespace

// Only the lifetime of alive_ counts, not its value: thunks hold weak pointers to it and see them
// expire when the owner ends.
SubclassOwner::SubclassOwner() : alive_(std::make_shared<const int>(0)) {}

// Hooked windows are not restored here; their thunks find the owner expired on the next message
// and withdraw. alive_ outlasts the derived part, so a derived class whose teardown can send
// messages calls ssc_ReleaseAll first, as clsShadow does.
SubclassOwner::~SubclassOwner() = default;

ssc_Thunk* SubclassOwner::zThunkAt(std::uintptr_t address)
{
    const auto it = heap().live.find(address);
    return it == heap().live.end() ? nullptr : it->second.get();
}

std::function<void(const QString& routine, const QString& text)>& interceptionReportWatcher()
{
    static std::function<void(const QString&, const QString&)> watcher;
    return watcher;
}

void SubclassOwner::zReport(const QString& routine, const QString& text)
{
    // Nothing is shown or kept; the caller sees the failure in its result.
    if (interceptionReportWatcher())
        interceptionReportWatcher()(routine, text);
}

void failNextThunkAllocation(std::uint32_t errorCode)
{
    heap().failNext = errorCode;
}

// With three handlers, ordinal 1 gives index 2 and ordinal 3 gives index 0; ordinals 0 and 4 give
// nullptr.
SubclassOwner::Handler SubclassOwner::zFindHandler(const SubclassOwner* owner, int nOrdinal)
{
    if (!owner)
        return nullptr;
    const std::span<const Handler> handlers = owner->zHandlers();
    if (nOrdinal < 1 || static_cast<std::size_t>(nOrdinal) > handlers.size())
        return nullptr;
    return handlers[handlers.size() - static_cast<std::size_t>(nOrdinal)];
}

// Leaves neither a registry entry nor a thunk behind when it fails. A new hook has empty message
// tables, so the handler is not called until ssc_HookMessages fills them.
bool SubclassOwner::ssc_Subclass(HWND hWnd, std::intptr_t lParamUser, int nOrdinal, SubclassOwner* oCallback,
                                 bool* bUnicode, bool bDestroyWindow)
{
    const QString routine = QStringLiteral("ssc_Subclass");
    if (!WindowHandles::IsWindow(hWnd)) {
        zReport(routine, QStringLiteral("Invalid window handle"));
        return false;
    }
    std::uint32_t processId = 0;
    WindowHandles::GetWindowThreadProcessId(hWnd, &processId);
    if (processId != WindowHandles::GetCurrentProcessId()) {
        zReport(routine, QStringLiteral("Window handle belongs to another process"));
        return false;
    }
    // The callback object only supplies the handler. The entry goes into this object's registry,
    // so the window must be configured and released through this object.
    SubclassOwner* owner = oCallback ? oCallback : this;
    const Handler handler = zFindHandler(owner, nOrdinal);
    if (!handler) {
        zReport(routine, QStringLiteral("Callback method not found"));
        return false;
    }
    // Taken before the duplicate check, so each failure from here on has to free it.
    const std::uintptr_t block = allocateThunk();
    if (block == 0) {
        zReport(routine,
                QStringLiteral("VirtualAlloc failed, error: ") + QString::number(WindowHandles::GetLastError()));
        return false;
    }
    if (!registry_)
        registry_.emplace();
    const QString key = registryKey(hWnd);
    // Duplicates are refused within this registry only; another owner may hook the same window and
    // then sits in front.
    for (const auto& entry : *registry_) {
        if (entry.first == key) {
            zReport(routine, QStringLiteral("Window handle is already subclassed"));
            freeThunk(block);
            return false;
        }
    }
    registry_->emplace_back(key, block);

    ssc_Thunk* t = zThunkAt(block);
    t->hWnd = hWnd;
    t->owner = owner;
    t->ownerAlive = owner->alive_;
    t->handler = handler;
    t->userValue = lParamUser;
    // Every window of ours takes wide-character messages.
    if (bUnicode && *bUnicode)
        *bUnicode = WindowHandles::IsWindow(hWnd);
    t->wide = bUnicode && *bUnicode;
    t->destroyer = bDestroyWindow;

    auto previousSlot = std::make_shared<WNDPROC>();
    WNDPROC previous = WindowHandles::SetWindowLong(hWnd, GWL_WNDPROC, ThunkProcedure{block, previousSlot});
    // An empty procedure means nothing was installed, so the registration and the thunk are both
    // undone.
    if (!previous) {
        zReport(routine,
                QStringLiteral("SetWindowLong failed, error #") + QString::number(WindowHandles::GetLastError()));
        freeThunk(block);
        std::erase_if(*registry_, [&](const auto& entry) { return entry.first == key; });
        return false;
    }
    *previousSlot = previous;
    // Two copies are kept: this one serves callPrevious while the thunk lives, the slot serves the
    // installed procedure once it is freed. The move must follow the copy into the slot.
    t->previous = std::move(previous);
    return true;
}

void SubclassOwner::ssc_HookMessages(HWND hWnd, int phases, const QVariantList& messages)
{
    const std::uintptr_t thunk = zMap_VFunction(hWnd, false);
    if (thunk == 0)
        return;
    for (const QVariant& element : messages) {
        switch (element.typeId()) {
        case QMetaType::Int:
        case QMetaType::UInt:
        case QMetaType::Short:
        case QMetaType::UShort:
        case QMetaType::Char:
        case QMetaType::SChar:
        case QMetaType::UChar: break;
        default: continue;
        }
        // Narrowed to 32 bits, so an unsigned 0xFFFFFFFF becomes -1, which is ALL_MESSAGES.
        const auto value = static_cast<std::int32_t>(element.toLongLong());
        // A phase whose table is full is dropped for the remaining elements, so the overflow is
        // reported once. The other phase goes on: phases 3 becomes 2.
        if ((phases & MSG_BEFORE) && !zAddMsg(value, MsgTable::Before, thunk))
            phases &= ~MSG_BEFORE;
        if ((phases & MSG_AFTER) && !zAddMsg(value, MsgTable::After, thunk))
            phases &= ~MSG_AFTER;
    }
}

// Returns false only when the thunk is gone or the table is full; a number already present counts
// as success.
bool SubclassOwner::zAddMsg(std::int32_t uMsg, MsgTable table, std::uintptr_t thunk)
{
    ssc_Thunk* t = zThunkAt(thunk);
    if (!t)
        return false;
    ssc_Thunk::MsgTable& words = table == MsgTable::Before ? t->before : t->after;
    if (uMsg == ALL_MESSAGES) {
        words[0] = ALL_MESSAGES;
        return true;
    }
    const std::int32_t count = words[0];
    for (std::int32_t i = 1; i <= count; ++i) {
        if (words[i] == 0) {
            words[i] = uMsg;
            return true;
        }
        if (words[i] == uMsg)
            return true;
    }
    // No freed slot was found, so the list grows: a count of 2 puts the number in slot 3, and a
    // count of 32 gives 33, which is over the limit.
    const std::int32_t i = count > 0 ? count + 1 : 1;
    if (i > MSG_ENTRIES) {
        zReport(QStringLiteral("zAddMsg"),
                QStringLiteral("Message table overflow. Either increase the value of Const MSG_ENTRIES or use "
                               "ALL_MESSAGES instead of specific message values"));
        return false;
    }
    words[i] = uMsg;
    words[0] = i;
    return true;
}

void SubclassOwner::zRemoveMsg(std::int32_t uMsg, MsgTable table, std::uintptr_t thunk)
{
    ssc_Thunk* t = zThunkAt(thunk);
    if (!t)
        return;
    ssc_Thunk::MsgTable& words = table == MsgTable::Before ? t->before : t->after;
    if (uMsg == ALL_MESSAGES) {
        // Only the count is reset; the old numbers stay in their slots until later additions
        // overwrite them.
        words[0] = 0;
        return;
    }
    for (std::int32_t i = 1; i <= words[0]; ++i) {
        if (words[i] == uMsg) {
            // The slot is emptied without moving the others or lowering the count; zAddMsg fills
            // it again.
            words[i] = 0;
            return;
        }
    }
}

// Returns 0 for an unknown window. bIgnoreErrors silences only the report for a missing entry; a
// registry that was not yet created is reported either way.
std::uintptr_t SubclassOwner::zMap_VFunction(HWND hWnd, bool bIgnoreErrors)
{
    if (!registry_) {
        zReport(QStringLiteral("zMap_VFunction"), QStringLiteral("Thunk hasn't been initialized"));
        return 0;
    }
    if (registry_->empty())
        return 0;
    const QString key = registryKey(hWnd);
    for (const auto& entry : *registry_) {
        // The entry can outlast its thunk, for instance after the window was destroyed, and then
        // counts as not found.
        if (entry.first == key)
            return zThunkAt(entry.second) ? entry.second : 0;
    }
    if (!bIgnoreErrors)
        zReport(QStringLiteral("zMap_VFunction"), QStringLiteral("Thunk type for 0 does not exist"));
    return 0;
}

// Does not touch the window's procedure itself; thunkWindowProc does that once no message is in
// progress.
void SubclassOwner::ssc_Release(HWND hWnd)
{
    const std::uintptr_t thunk = zMap_VFunction(hWnd, true);
    if (thunk != 0) {
        zThunkAt(thunk)->releaseState = RELEASE_ASKED;
        // Emptying both tables works at once: after a release from within the before-handler, the
        // after-handler is not called for that same message.
        zRemoveMsg(ALL_MESSAGES, MsgTable::Before, thunk);
        zRemoveMsg(ALL_MESSAGES, MsgTable::After, thunk);
    }
    // Done even when the thunk is already gone. The window can then be subclassed again at once;
    // an old thunk still in place waits behind the new one.
    if (registry_) {
        const QString key = registryKey(hWnd);
        std::erase_if(*registry_, [&](const auto& entry) { return entry.first == key; });
    }
}

void SubclassOwner::ssc_ReleaseAll()
{
    if (!registry_)
        return;
    // Runs backwards because ssc_Release erases the entry it handles, which would shift the ones
    // still to come in a forward loop.
    for (auto i = static_cast<std::ptrdiff_t>(registry_->size()) - 1; i >= 0; --i) {
        if (i >= static_cast<std::ptrdiff_t>(registry_->size()))
            continue;
        if (ssc_Thunk* t = zThunkAt((*registry_)[static_cast<std::size_t>(i)].second))
            ssc_Release(t->hWnd);
    }
}
