#include "app/frmProducts.h"

#include "app/WebAddresses.h"
#include "controls/button/VistaButton.h"
#include "platform/controls/Label.h"
#include "platform/controls/PictureBox.h"
#include "platform/forms/Form.h"
#include "platform/forms/FormLoader.h"
#include "platform/forms/StepGuard.h"
#include "platform/services/Shell.h"
#include "shadow/clsShadow.h"

#include <QCoreApplication>
#include <QKeySequence>
#include <QShortcut>
#include <functional>
#include <optional>

namespace {

std::shared_ptr<frmProducts>& defaultSlot()
{
    static std::shared_ptr<frmProducts> instance;
    return instance;
}

}  // namespace

frmProducts::frmProducts() = default;

frmProducts::~frmProducts()
{
    // Never delete the window here: this may run inside one of its handlers.
    if (window_ && !window_->isUnloaded())
        window_->Unload();
}

frmProducts& frmProducts::Default()
{
    auto& slot = defaultSlot();
    if (!slot) {
        slot = std::make_shared<frmProducts>();
        // The object must not outlive the application object.
        QObject::connect(qApp, &QCoreApplication::aboutToQuit, slot.get(), [] { dropDefault(); });
    }
    return *slot;
}

bool frmProducts::hasDefault()
{
    return bool(defaultSlot());
}

void frmProducts::dropDefault()
{
    defaultSlot().reset();
}

bool frmProducts::isLoaded() const
{
    return window_ && !window_->isUnloaded();
}

Form* frmProducts::window() const
{
    return isLoaded() ? window_.data() : nullptr;
}

void frmProducts::Show()
{
    if (!isLoaded())
        load();
    if (isLoaded())
        window_->Show();
}

void frmProducts::Unload()
{
    if (isLoaded())
        window_->Unload();
}

void frmProducts::forgetControls()
{
    lblProducts = lblURL = lblLarkbyte = nullptr;
    picProducts = picBannerTop = picBannerMiddle = picBannerBottom = nullptr;
    cmdClose = nullptr;
}

void frmProducts::load()
{
    auto* window = new Form;
    // The window reports moves over its bare client area too.
    window->setMouseTracking(true);
    try {
        FormLoader::load(window, QStringLiteral(":/velko/forms/frmProducts.json"));
    } catch (...) {
        delete window;
        throw;
    }
    window_ = window;

    lblProducts = window->control<Label>("lblProducts");
    lblURL = window->control<Label>("lblURL");
    lblLarkbyte = window->control<Label>("lblLarkbyte");
    picProducts = window->control<PictureBox>("picProducts");
    picBannerTop = window->control<PictureBox>("picBannerTop");
    picBannerMiddle = window->control<PictureBox>("picBannerMiddle");
    picBannerBottom = window->control<PictureBox>("picBannerBottom");
    cmdClose = window->control<VistaButton>("cmdClose");

    // The banners are pictures of text: screen readers get their words.
    const struct {
        PictureBox* banner;
        const char* name;
        const char* words;
    } banners[] = {
        {picBannerTop, "Pennant Text Studio",
         "The plain-text editor for people who write all day. Open anything. Find everything. Lose nothing."},
        {picBannerMiddle, "Pennant Text Lite",
         "The free edition: small, quick and friendly. Everything you need for notes, lists and quick fixes."},
        {picBannerBottom, "Brambleclip", "A clipboard that remembers. Copy now, paste whenever."},
    };
    for (const auto& b : banners) {
        b.banner->setAccessibleName(QString::fromUtf8(b.name));
        b.banner->setAccessibleDescription(QString::fromUtf8(b.words));
        b.banner->setReadable(true);
    }
    picProducts->setAccessibleName(QStringLiteral("Products"));

    // The link texts are the sites' host names, kept with the addresses.
    lblURL->setText(hostOf(webAddresses().productSite));
    lblURL->fitToText();
    lblLarkbyte->setText(hostOf(webAddresses().makerSite));
    lblLarkbyte->fitToText();
    // Keyboard users reach both links after Close, left to right, then the
    // banners, top to bottom.
    for (Label* link : {lblURL, lblLarkbyte}) {
        link->setLink(true);
        window->appendToTabOrder(link);
    }
    for (const auto& b : banners)
        window->appendToTabOrder(b.banner);
    // Escape closes the window as its Close button does.
    connect(new QShortcut(QKeySequence(Qt::Key_Escape), window), &QShortcut::activated, this,
            &frmProducts::cmdClose_Click);

    const QMetaObject::Connection bareMoves = connect(window, &Form::MouseMove, this, &frmProducts::Form_MouseMove);
    connect(window, &Form::unloaded, this, [this, window, bareMoves] {
        // The window lingers until its handlers return; it no longer reports.
        disconnect(bareMoves);
        if (window_ == window)
            forgetControls();
    });
    connect(cmdClose, &VistaButton::Click, this, &frmProducts::cmdClose_Click);
    connect(lblURL, &Label::Click, this, &frmProducts::lblURL_Click);
    connect(lblLarkbyte, &Label::Click, this, &frmProducts::lblLarkbyte_Click);
    connect(lblURL, &Label::MouseMove, this, &frmProducts::lblURL_MouseMove);
    connect(lblLarkbyte, &Label::MouseMove, this, &frmProducts::lblLarkbyte_MouseMove);
    connect(lblProducts, &Label::MouseMove, this, &frmProducts::lblProducts_MouseMove);

    Form_Load();
}

void frmProducts::attachShadow()
{
    // A new shadow replaces, and so releases, the one of an earlier load.
    // clang-format off
    runSteps([&] { FormShadow = std::make_shared<clsShadow>(); },
             [&] { if (FormShadow) FormShadow->Shadow(window_); },
             [&] { if (FormShadow) FormShadow->setColor(0x00FF0000); });  // blue
    // clang-format on
}

void frmProducts::Form_Load()
{
    if (!isLoaded())
        return;
    Form::HandlerScope scope(window_);
    runSteps([&] { attachShadow(); });
    emit Loaded();
}

void frmProducts::cmdClose_Click()
{
    // Dropping the default instance below must not end this object while
    // its handler runs.
    const std::shared_ptr<frmProducts> self = defaultSlot().get() == this ? defaultSlot() : nullptr;
    QPointer<Form> window = window_;
    std::optional<Form::HandlerScope> scope;
    if (window)
        scope.emplace(window);
    FormShadow.reset();
    Unload();
    if (defaultSlot().get() == this)
        dropDefault();
}

void frmProducts::lblURL_Click()
{
    runSteps([&] { OpenWebPage(webAddresses().productSite); });
}

void frmProducts::lblLarkbyte_Click()
{
    runSteps([&] { OpenWebPage(webAddresses().makerSite); });
}

// Unlike the main window's links, a link here does not reset the other one.
// A move still queued for a window that has just unloaded changes nothing.
void frmProducts::lblURL_MouseMove()
{
    if (isLoaded())
        lblURL->setFontBold(true);
}

void frmProducts::lblLarkbyte_MouseMove()
{
    if (isLoaded())
        lblLarkbyte->setFontBold(true);
}

void frmProducts::lblProducts_MouseMove()
{
    if (!isLoaded())
        return;
    lblURL->setFontBold(false);
    lblLarkbyte->setFontBold(false);
}

void frmProducts::Form_MouseMove()
{
    if (!isLoaded())
        return;
    lblURL->setFontBold(false);
    lblLarkbyte->setFontBold(false);
}
