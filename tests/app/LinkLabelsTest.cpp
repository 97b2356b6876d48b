// The main window's five link labels: bold under the pointer as the hover
// rules say, a web page or the products window on a click.
#include "tests/support/AppFixture.h"

#include "app/LinkRow.h"
#include "app/WebAddresses.h"
#include "app/frmProducts.h"
#include "controls/button/VistaButton.h"
#include "platform/controls/Label.h"
#include "platform/controls/PictureBox.h"
#include "platform/controls/TextBox.h"
#include "platform/forms/Form.h"

#include <QAccessible>
#include <QApplication>
#include <QSignalSpy>
#include <QTest>

namespace {

// Shows the main window for each test and lets it read, set and provoke the weights of the five
// links. Hover tests send pointer moves to the controls, apart from one place, and then compare
// weights() with a five-letter string.
class LinkLabels : public AppFixture {
protected:
    void SetUp() override
    {
        AppFixture::SetUp();
        form->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(form));
        // Start with the pointer off every control.
        QTest::mouseMove(form->Picture1, kBare);
    }

    void TearDown() override
    {
        // The default products window is shared by the whole process. Dropping it here keeps a
        // window opened by one test from showing up in another, where hasDefault() must be false.
        frmProducts::dropDefault();
        AppFixture::TearDown();
    }

    // Help, Website, Donate, Products, Update: 'B' bold, 'N' normal.
    QString weights() const
    {
        QString out;
        for (const Label* l : links())
            out += l->FontBold() ? QLatin1Char('B') : QLatin1Char('N');
        return out;
    }

    QList<Label*> links() const
    {
        // The order here gives each letter of weights() its meaning, so "NBNNB" says that Website
        // and Update are bold. The strings in kHoverRows rely on it and would have to change with
        // it.
        const LinkRow& row = form->links();
        using enum LinkRow::Link;
        return {row.label(Help), row.label(Website), row.label(Donate), row.label(Products), row.label(Update)};
    }

    Label* link(const QString& name) const { return form->control<Label>(name); }

    void setAll(bool bold)
    {
        for (Label* l : links())
            l->setFontBold(bold);
    }

    // Moves the pointer over a control, or over the bare background.
    void moveOver(const QString& name)
    {
        if (name == QLatin1String("Picture1")) {
            QTest::mouseMove(form->Picture1, kBare);
        } else if (name == QLatin1String("window")) {
            // The background picture covers the whole client area at any
            // size, so the window's own move can only be raised directly.
            form->links().moveOver(LinkRow::Place::Window);
        } else {
            QWidget* w = form->Control(name);
            ASSERT_NE(w, nullptr) << name.toStdString();
            QTest::mouseMove(w, w->rect().center());
        }
    }

    // A point of the background picture with no control on it.
    static constexpr QPoint kBare{300, 5};
};

// One pointer target with the expected weights from both starting states. Read the two strings
// letter by letter: the same letter twice means that the move sets that label, N then B that it
// leaves the label alone. For lblWebsite, "NBNNN" and "NBNNB" differ in the last letter, so Update
// is kept while Website turns bold and the other three turn normal.
struct HoverRow {
    const char* over;
    const char* fromNormal;  // weights after the move when all were normal
    const char* fromBold;    // ... when all were bold
};

// Order: Help, Website, Donate, Products, Update. A dash in the rules keeps
// the label as it was, which shows as the difference between the columns.
const HoverRow kHoverRows[] = {
    {"lblHelp", "BNNNN", "BNNNN"},     {"lblWebsite", "NBNNN", "NBNNB"},   {"lblDonate", "NNBNN", "NNBNN"},
    {"lblProducts", "NNNBN", "NNNBN"}, {"lblUpdate", "NNNNB", "NNNNB"},    {"Picture1", "NNNNN", "NNNNN"},
    {"window", "NNNNN", "NNNNB"},      {"lblTitle", "NNNNN", "BBBBB"},     {"txtVerify", "NNNNN", "BBBBB"},
    {"cmdBrowse", "NNNNN", "BBBBB"},   {"lblCopyright", "NNNNN", "BBBBB"},
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of
// HoverRow. Without it a failure would print the raw bytes of the row.
void PrintTo(const HoverRow& r, std::ostream* os)
{
    *os << r.over;
}

class HoverRules : public LinkLabels, public ::testing::WithParamInterface<HoverRow> {};

TEST_P(HoverRules, MoveSetsTheWeights)
{
    const HoverRow row = GetParam();
    setAll(false);
    moveOver(QString::fromLatin1(row.over));
    EXPECT_EQ(weights(), QString::fromLatin1(row.fromNormal));

    // Steps one pixel aside, to (301, 5), before the second half. In the Picture1 row the pointer
    // already stands on kBare, and a move to the same point might raise no event.
    QTest::mouseMove(form->Picture1, kBare + QPoint(1, 0));
    // Must come after the move above, since a move over Picture1 turns the labels normal. In the
    // other order the second half would start from normal weights.
    setAll(true);
    moveOver(QString::fromLatin1(row.over));
    EXPECT_EQ(weights(), QString::fromLatin1(row.fromBold));
}

// The target's name becomes the test's suffix, so the names in the table must be unique and made
// of letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(Rows, HoverRules, ::testing::ValuesIn(kHoverRows),
                         [](const auto& info) { return std::string(info.param.over); });

TEST_F(LinkLabels, FastMoveFromUpdateToWebsiteLeavesBothBold)
{
    moveOver(QStringLiteral("lblUpdate"));
    // Jumps between the links with no background in between. The Website rule leaves Update alone,
    // so it stays bold until a move clears it: first one onto Help, then, in the second round, one
    // onto the picture.
    moveOver(QStringLiteral("lblWebsite"));
    EXPECT_EQ(weights(), QStringLiteral("NBNNB"));
    moveOver(QStringLiteral("lblHelp"));
    EXPECT_EQ(weights(), QStringLiteral("BNNNN"));

    moveOver(QStringLiteral("lblUpdate"));
    moveOver(QStringLiteral("lblWebsite"));
    moveOver(QStringLiteral("Picture1"));
    EXPECT_EQ(weights(), QStringLiteral("NNNNN"));
}

TEST_F(LinkLabels, HelpToDonateMovesTheHighlight)
{
    moveOver(QStringLiteral("lblHelp"));
    EXPECT_EQ(weights(), QStringLiteral("BNNNN"));
    moveOver(QStringLiteral("lblDonate"));
    EXPECT_EQ(weights(), QStringLiteral("NNBNN"));
}

TEST_F(LinkLabels, BoldLabelGrowsToTheRightAndShrinksBack)
{
    for (Label* l : links()) {
        const QRect normal = l->geometry();
        l->setFontBold(true);
        EXPECT_EQ(l->pos(), normal.topLeft()) << l->objectName().toStdString();
        EXPECT_GT(l->width(), normal.width()) << l->objectName().toStdString();
        // The metrics are read while the label is bold, so this checks that the bold text fits,
        // not just that the label grew.
        EXPECT_GE(l->width(), l->fontMetrics().horizontalAdvance(l->text()));
        l->setFontBold(false);
        EXPECT_EQ(l->geometry(), normal) << l->objectName().toStdString();
    }
}

TEST_F(LinkLabels, LabelsFitTheirText)
{
    for (Label* l : links()) {
        EXPECT_TRUE(l->AutoSize());
        EXPECT_EQ(l->size(), l->sizeHint()) << l->objectName().toStdString();
    }
}

TEST_F(LinkLabels, PointerKeepsItsShapeOverTheLinks)
{
    for (Label* l : links()) {
        // Qt sets this attribute when a widget is given a cursor of its own. Unset, the label
        // inherits its parent's, and the next check covers the shape that results.
        EXPECT_FALSE(l->testAttribute(Qt::WA_SetCursor)) << l->objectName().toStdString();
        EXPECT_EQ(l->cursor().shape(), Qt::ArrowCursor);
    }
}

struct ClickRow {
    const char* label;
    // A pointer to member lets the table name a field while its value is read when the test runs.
    // The donation address comes from a function, which this pointer type cannot hold.
    QString WebAddresses::*page;  // nullptr: the donation page
};

const ClickRow kClickRows[] = {
    {"lblHelp", &WebAddresses::helpPage},
    {"lblUpdate", &WebAddresses::downloadPage},
    {"lblWebsite", &WebAddresses::homePage},
    {"lblDonate", nullptr},
};

void PrintTo(const ClickRow& r, std::ostream* os)
{
    *os << r.label;
}

class LinkClicks : public LinkLabels, public ::testing::WithParamInterface<ClickRow> {};

TEST_P(LinkClicks, EachClickOpensItsPageOnce)
{
    const ClickRow row = GetParam();
    const QString expected = row.page ? webAddresses().*row.page : webAddresses().donationPage();
    Label* l = link(QString::fromLatin1(row.label));
    QTest::mouseClick(l, Qt::LeftButton, {}, l->rect().center());
    ASSERT_EQ(fakes.shell->calls.size(), 1);
    EXPECT_EQ(fakes.shell->calls[0].address, expected);
    EXPECT_FALSE(fakes.shell->calls[0].hasOwner);
    EXPECT_TRUE(fakes.shell->calls[0].verb.isEmpty());

    QTest::mouseClick(l, Qt::LeftButton, {}, l->rect().center());
    ASSERT_EQ(fakes.shell->calls.size(), 2);
    EXPECT_EQ(fakes.shell->calls[1].address, expected);
    EXPECT_FALSE(frmProducts::hasDefault());
}

// A double-click through the window system (press, release, press, release
// in quick succession) is one click and a double-click: one page.
TEST_P(LinkClicks, ADoubleClickOpensItsPageOnce)
{
    const ClickRow row = GetParam();
    const QString expected = row.page ? webAddresses().*row.page : webAddresses().donationPage();
    Label* l = link(QString::fromLatin1(row.label));
    QSignalSpy doubleClicks(l, &Label::DblClick);
    // Goes to the native window handle rather than the label, so Qt itself turns the presses into
    // a double-click. mapTo changes the label's centre into window coordinates.
    QTest::mouseDClick(form->windowHandle(), Qt::LeftButton, {}, l->mapTo(form, l->rect().center()));
    // Proves that the double-click arrived. Without it, a single recorded page could simply mean
    // that one click was delivered.
    EXPECT_EQ(doubleClicks.count(), 1);
    ASSERT_EQ(fakes.shell->calls.size(), 1);
    EXPECT_EQ(fakes.shell->calls[0].address, expected);
}

INSTANTIATE_TEST_SUITE_P(Labels, LinkClicks, ::testing::ValuesIn(kClickRows),
                         [](const auto& info) { return std::string(info.param.label); });

TEST_F(LinkLabels, DonationPageIsTheHostedButton)
{
    EXPECT_EQ(webAddresses().donationPage(),
              QStringLiteral("https://www.paypal.com/cgi-bin/webscr?cmd=_s-xclick&hosted_button_id=") +
                  webAddresses().donationButtonId);
    // The comparison above would hold for an empty id too, as both sides would then end at the
    // equals sign.
    EXPECT_FALSE(webAddresses().donationButtonId.isEmpty());
}

TEST_F(LinkLabels, WebsiteCaptionIsTheHomePageHost)
{
    EXPECT_EQ(form->links().label(LinkRow::Link::Website)->text(), hostOf(webAddresses().homePage));
}

int visibleProductsWindows()
{
    int n = 0;
    // Goes through the top-level widgets instead of asking frmProducts, so a second window that
    // the default instance has lost track of is counted as well.
    for (QWidget* w : QApplication::topLevelWidgets())
        if (w->isVisible() && w->objectName() == QLatin1String("frmProducts"))
            ++n;
    return n;
}

TEST_F(LinkLabels, ProductsTwiceShowsOneWindowLoadedOnce)
{
    Label* lblProducts = form->links().label(LinkRow::Link::Products);
    QTest::mouseClick(lblProducts, Qt::LeftButton, {}, lblProducts->rect().center());
    ASSERT_TRUE(frmProducts::hasDefault());
    frmProducts& products = frmProducts::Default();
    int loads = 0;
    // Connected after the first click has loaded the window, so the count covers later loads and
    // must stay 0.
    QObject::connect(&products, &frmProducts::Loaded, [&] { ++loads; });
    Form* first = products.window();
    ASSERT_NE(first, nullptr);

    QTest::mouseClick(lblProducts, Qt::LeftButton, {}, lblProducts->rect().center());
    EXPECT_EQ(&frmProducts::Default(), &products);
    EXPECT_EQ(products.window(), first);
    EXPECT_EQ(loads, 0);
    EXPECT_EQ(visibleProductsWindows(), 1);
    EXPECT_TRUE(fakes.shell->calls.isEmpty());
    // Modeless and without an owner: the main window stays usable.
    EXPECT_EQ(first->parentWidget(), nullptr);
    EXPECT_FALSE(first->isModal());
}

class ThrowingShell final : public Shell {
public:
    void open(QWidget*, const QString&, const QString&) override { throw std::runtime_error("no browser"); }
};

TEST_F(LinkLabels, DonateWithoutABrowserShowsNothing)
{
    setShell(std::make_shared<ThrowingShell>());
    // Calls click() directly instead of sending a mouse event, because Qt does not support
    // exceptions that pass through its event delivery. A throw that escapes click() is then caught
    // by the macro.
    EXPECT_NO_THROW(form->links().click(LinkRow::Link::Donate));
    EXPECT_TRUE(fakes.messages->shown.isEmpty());
    EXPECT_TRUE(form->isVisible());
}

}  // namespace

// Keyboard users reach the links after every control of the window, left to
// right, then the share strip; Enter on a link opens its page.
TEST_F(LinkLabels, TheKeyboardReachesEveryLinkAfterTheControlsAndOpensIt)
{
    QStringList order;
    QWidget* w = form->Control(QStringLiteral("cmdExit"));
    for (int i = 0; i < 6; ++i) {
        w = w->nextInFocusChain();
        // The focus chain also holds widgets that Tab passes over, so hidden, disabled and non-Tab
        // widgets are skipped as Qt would.
        while (w && (!w->isEnabled() || !w->isVisible() || (w->focusPolicy() & Qt::TabFocus) == 0))
            w = w->nextInFocusChain();
        ASSERT_NE(w, nullptr);
        order << w->objectName();
    }
    // Six stops, the five links and then IMG. This Tab order differs from the order of weights(),
    // which starts with Help.
    EXPECT_EQ(order, (QStringList{"lblWebsite", "lblUpdate", "lblProducts", "lblDonate", "lblHelp", "IMG"}));
    for (const char* name : {"lblWebsite", "lblHelp"}) {
        QAccessibleInterface* a = QAccessible::queryAccessibleInterface(link(QString::fromLatin1(name)));
        ASSERT_NE(a, nullptr);
        EXPECT_EQ(a->role(), QAccessible::Link) << name;
    }
    QTest::keyClick(link(QStringLiteral("lblHelp")), Qt::Key_Return);
    ASSERT_EQ(fakes.shell->calls.size(), 1);
    EXPECT_EQ(fakes.shell->calls[0].address, webAddresses().helpPage);
    // The window is a frame to screen readers.
    QAccessibleInterface* window = QAccessible::queryAccessibleInterface(form.data());
    ASSERT_NE(window, nullptr);
    EXPECT_EQ(window->role(), QAccessible::Window);
}
