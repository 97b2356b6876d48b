#pragma once

#include "app/ChecksumProgress.h"
#include "app/ClipboardVerdict.h"
#include "app/LinkRow.h"
#include "app/frmMain.h"
#include "app/frmProducts.h"

#include <memory>
#include <utility>

// What the app's tests read or replace inside its windows beyond what a
// person reaches: the engine, the shadows, the running checksums, the
// clipboard box's signature checks, the link labels and the progress clock.
// The windows name this class a friend; nothing in the program uses it.
class AppTestAccess {
public:
    static std::shared_ptr<clsCRC32>& engine(frmMain& form) { return form.CRCEngine; }
    static std::shared_ptr<clsShadow>& shadow(frmMain& form) { return form.FormShadow; }
    static std::shared_ptr<clsShadow>& shadow(frmProducts& products) { return products.FormShadow; }
    // How many checksums are running now (the busy animation shows while any
    // is).
    static int runningChecksums(const frmMain& form) { return form.rows_->running(); }
    // The clipboard box's signature check: its verdict is awaited; its
    // threads not yet joined.
    static bool signaturePending(const frmMain& form) { return form.verdict_->signaturePending(); }
    static int signatureThreads(const frmMain& form) { return form.verdict_->signatureThreads(); }
    static LinkRow& links(frmMain& form) { return *form.links_; }
    // Replaces the clock of every checksum's progress; an empty one restores
    // the steady clock.
    static void setProgressClock(ChecksumProgress::Clock clock) { ChecksumProgress::setClock(std::move(clock)); }
};
