#pragma once

#include "platform/messages/WindowHandles.h"

#include <QString>
#include <QVariantList>
#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <utility>
#include <vector>

class SubclassOwner;

// One hooked window: what the hook needs, its two message tables and the
// procedure installed in front of the window's previous one. A thunk lives
// in a table of live records under a never-reused address; a freed one is
// simply absent, so asking about it is always safe.
struct ssc_Thunk {
    using Handler = void (*)(SubclassOwner& owner, bool bBefore, bool& bHandled, LRESULT& lReturn, HWND hWnd, UINT uMsg,
                             WPARAM wParam, LPARAM lParam, std::intptr_t& lParamUser);
    // Word 0 is the count (0 none, -1 every message, n entries in use);
    // words 1 to 32 hold message numbers, 0 marking a freed slot.
    using MsgTable = std::array<std::int32_t, 33>;

    std::int32_t nestingDepth = 0;
    std::int32_t releaseState = 0;
    HWND hWnd = 0;
    bool wide = false;
    SubclassOwner* owner = nullptr;
    // Expires when the owner ends: its handler can no longer be called.
    std::weak_ptr<const int> ownerAlive;
    WNDPROC previous;
    Handler handler = nullptr;
    MsgTable before{};
    MsgTable after{};
    std::intptr_t userValue = 0;
    bool destroyer = false;
    std::uintptr_t releaseTimer = 0;
    // Set once the thunk has taken itself out of the window.
    bool unhooked = false;
    std::uintptr_t address = 0;
};

// The owner side of window-message interception: a registry of hooked
// windows, keyed "h" + handle, and the operations that hook, configure and
// release them. Every failure goes to zReport and shows as False or 0.
class SubclassOwner {
public:
    static constexpr int MSG_ENTRIES = 32;
    static constexpr std::int32_t ALL_MESSAGES = -1;
    static constexpr int MSG_BEFORE = 1;
    static constexpr int MSG_AFTER = 2;
    static constexpr int MSG_BEFORE_AND_AFTER = 3;
    static constexpr std::int32_t RELEASE_ASKED = 1;
    static constexpr std::int32_t HANDLER_LOST = 130;
    static constexpr std::int32_t WINDOW_DESTROYED = 0x8000;
    static constexpr int RELEASE_DELAY_MS = 100;

    enum class MsgTable { Before, After };
    using Handler = ssc_Thunk::Handler;

    SubclassOwner();
    virtual ~SubclassOwner();
    SubclassOwner(const SubclassOwner&) = delete;
    SubclassOwner& operator=(const SubclassOwner&) = delete;

    bool ssc_Subclass(HWND hWnd, std::intptr_t lParamUser = 0, int nOrdinal = 1, SubclassOwner* oCallback = nullptr,
                      bool* bUnicode = nullptr, bool bDestroyWindow = false);
    // Messages given as 8-, 16- or 32-bit integers are registered; any other
    // element is skipped.
    void ssc_HookMessages(HWND hWnd, int phases, const QVariantList& messages);
    bool zAddMsg(std::int32_t uMsg, MsgTable table, std::uintptr_t thunk);
    void zRemoveMsg(std::int32_t uMsg, MsgTable table, std::uintptr_t thunk);
    std::uintptr_t zMap_VFunction(HWND hWnd, bool bIgnoreErrors);
    void ssc_Release(HWND hWnd);
    void ssc_ReleaseAll();
    static Handler zFindHandler(const SubclassOwner* owner, int nOrdinal);

    // The live thunk at an address, or nullptr once it has been freed.
    static ssc_Thunk* zThunkAt(std::uintptr_t address);

    // Where reports go. They are discarded (tests watch them through
    // shadow/testing/ShadowTesting.h).
    static void zReport(const QString& routine, const QString& text);

protected:
    // The owner's handlers in declaration order. An ordinal counts from the
    // end: ordinal 1 is the last one. This list stands in for walking a
    // compiled method table, which C++ does not expose: the owner states
    // its handlers itself, and a lookup outside the list finds nothing.
    virtual std::span<const Handler> zHandlers() const = 0;

private:
    // Tests read the registry through tests/shadow/ShadowTestAccess.h.
    friend class InterceptionTestAccess;

    // The registry's keys and thunk addresses in order of registration;
    // nullopt until the first subclassing creates it.
    std::optional<std::vector<std::pair<QString, std::uintptr_t>>> registry_;
    std::shared_ptr<const int> alive_;
};
