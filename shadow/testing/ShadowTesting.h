#pragma once

// What tests reach inside the message interception and the program never
// does: watching its reports and failing a thunk allocation. Only tests/ and
// bench/ include this header (scripts/check-layers.sh); the interception
// defines these beside what they replace (MessageInterception.cpp).

#include <QString>
#include <cstdint>
#include <functional>

// Where SubclassOwner::zReport hands each report besides discarding it; an
// empty watcher (the program's) sees nothing.
std::function<void(const QString& routine, const QString& text)>& interceptionReportWatcher();

// Makes the next thunk allocation fail with this system error, as an
// exhausted system would.
void failNextThunkAllocation(std::uint32_t errorCode);
