#include "app/LinkRow.h"

#include "app/WebAddresses.h"
#include "app/frmProducts.h"
#include "platform/controls/Label.h"
#include "platform/controls/PictureBox.h"
#include "platform/forms/Form.h"
#include "platform/forms/StepGuard.h"
#include "platform/services/Shell.h"

#include <QPointF>

namespace {

// The hover table: for each place the pointer was reported over (rows, in
// the order of LinkRow::Place), the weight of Help, Website, Donate,
// Products and Update: 'B' bold, 'N' normal, '-' unchanged. Update keeps its
// weight over the web site, so a fast move from Update leaves both bold.
constexpr char kHover[7][6] = {
    "BNNNN",  // Help
    "NBNN-",  // Website
    "NNBNN",  // Donate
    "NNNBN",  // Products
    "NNNNB",  // Update
    "NNNNN",  // the background picture
    "NNNN-",  // the window itself
};

const char* const kLabelNames[5] = {"lblHelp", "lblWebsite", "lblDonate", "lblProducts", "lblUpdate"};

}  // namespace

LinkRow::LinkRow(Form& form) : QObject(&form), form_(form)
{
    for (int i = 0; i < 5; ++i) {
        Label* label = labels_[i] = form_.control<Label>(QString::fromLatin1(kLabelNames[i]));
        const auto link = static_cast<Link>(i);
        connect(label, &Label::Click, this, [this, link] { click(link); });
        connect(label, &Label::MouseMove, this, [this, i] { moveOver(static_cast<Place>(i)); });
    }
    // Keyboard users reach the links after every control of the window, left
    // to right as they stand.
    for (const Link link : {Link::Website, Link::Update, Link::Products, Link::Donate, Link::Help}) {
        label(link)->setLink(true);
        form_.appendToTabOrder(label(link));
    }
    // The window reports moves over its bare client area too.
    form_.setMouseTracking(true);
    connect(&form_, &Form::MouseMove, this, [this] { moveOver(Place::Window); });
    // Picture1 also passes on moves that a control inside it let through;
    // only those over its own bare surface are its MouseMove.
    auto* picture = form_.control<PictureBox>(QStringLiteral("Picture1"));
    connect(picture, &PictureBox::MouseMove, this, [this, picture](int, int, double x, double y) {
        if (!picture->childAt(QPointF(x, y).toPoint()))
            moveOver(Place::Background);
    });
}

void LinkRow::moveOver(Place place)
{
    Form::HandlerScope scope(&form_);
    HandlerSteps steps([this] { return !form_.isUnloaded(); });
    const char* weights = kHover[static_cast<int>(place)];
    for (int i = 0; i < 5; ++i)
        if (weights[i] != '-')
            steps([&] { labels_[i]->setFontBold(weights[i] == 'B'); });
}

void LinkRow::click(Link link)
{
    Form::HandlerScope scope(&form_);
    // clang-format off
    runSteps([&] {
        switch (link) {
        case Link::Help:
            OpenWebPage(webAddresses().helpPage);
            break;
        case Link::Update:
            OpenWebPage(webAddresses().downloadPage);
            break;
        case Link::Website:
            OpenWebPage(webAddresses().homePage);
            break;
        case Link::Donate:
            OpenWebPage(webAddresses().donationPage());
            break;
        case Link::Products:
            frmProducts::Default().Show();
            break;
        }
    });
    // clang-format on
}
