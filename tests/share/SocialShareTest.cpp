/*
 * Drives the share strip as a user, a screen reader or a form loader would, and checks the network
 * it selects, the address it hands to the shell and the properties it stores. A pointer move or an
 * arrow key sets the selected network and tooltip; a later click or key press composes the address
 * from the present texts and passes it to the shell, which here only records the call. The fixture
 * swaps the shared settings for fixed ones, so addresses can be compared in full. The last tests
 * cover layout, cursor and the fit between hit-test borders and picture.
 */
#include "common/HostError.h"
#include "controls/share/ShareImage.h"
#include "controls/share/SocialShare.h"
#include "platform/forms/PropertyBag.h"
#include "tests/share/ShareTestSettings.h"
#include "tests/support/Fakes.h"

#include <QAccessible>
#include <QApplication>
#include <QMouseEvent>
#include <QSignalSpy>
#include <QTest>
#include <gtest/gtest.h>
#include <cmath>
#include <iomanip>
#include <ostream>

namespace {

using P = SocialShare::Property;

class ShareFixture : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The settings are shared by every strip, so the ones found here are kept and put back in
        // TearDown for whichever test runs next.
        saved_ = socialShareSettings();
        setSocialShareSettings(testShareSettings());
    }
    void TearDown() override { setSocialShareSettings(saved_); }

    // A pointer move over IMG at x pixels from its left edge, as the window
    // system delivers it.
    static void moveTo(SocialShare& share, double x, double y = 10.0)
    {
        // Sends the event straight to the image with a fractional position; QTest::mouseMove takes
        // whole pixels and could not reach a border such as 96.1.
        ShareImage* img = share.IMG();
        const QPointF local(x, y);
        QMouseEvent move(QEvent::MouseMove, local, img->mapToGlobal(local), Qt::NoButton, Qt::NoButton, Qt::NoModifier);
        QApplication::sendEvent(img, &move);
    }

    // The recording shell keeps each open request in its list of calls, so a test that expects no
    // page checks that the list is empty.
    ScopedFakes fakes;

private:
    SocialShareSettings saved_;
};

// The strip inside a shown top-level window, as in the program.
struct StripInWindow {
    StripInWindow() : share(new SocialShare(&window))
    {
        window.resize(400, 100);
        share->InitProperties();
        window.show();
    }
    // Declared before share, so the window already exists when the constructor hands it over as
    // the parent. Being the parent, it also deletes the strip, which therefore needs no delete
    // here.
    QWidget window;
    SocialShare* share;
};

// ------------------------------------------------------------ hit test

struct RatioCase {
    float r;
    const char* network;
};

// Nine significant digits are enough to tell any two neighbouring floats apart, so a failing row
// one step off a border can be recognised.
void PrintTo(const RatioCase& c, std::ostream* os)
{
    *os << std::setprecision(9) << c.r << " -> " << c.network;
}

class HitTestRatio : public ::testing::TestWithParam<RatioCase> {};

TEST_P(HitTestRatio, PicksTheBand)
{
    EXPECT_EQ(SocialShare::networkAt(GetParam().r), QString::fromLatin1(GetParam().network));
}

// The nearest float below f, for f above 0: one step short of a border.
float below(float f)
{
    return std::nextafter(f, 0.0f);
}
// The nearest float above f, for f below 1.
float above(float f)
{
    return std::nextafter(f, 1.0f);
}

// The borders do not all fall to the same side: 0.31 and 0.55 belong to the button on their right,
// 0.721 and 0.826 to the one on their left. Ratios outside 0 to 1 are not refused but go to the
// nearest outer button, so -1 gives twitter and 5 gives pinterest.
INSTANTIATE_TEST_SUITE_P(BordersInSinglePrecision, HitTestRatio,
                         ::testing::Values(RatioCase{0.0f, "twitter"}, RatioCase{below(0.31f), "twitter"},
                                           RatioCase{0.31f, "facebook"}, RatioCase{above(0.31f), "facebook"},
                                           RatioCase{below(0.55f), "facebook"}, RatioCase{0.55f, "google"},
                                           RatioCase{above(0.55f), "google"}, RatioCase{0.721f, "google"},
                                           RatioCase{above(0.721f), "linkedin"}, RatioCase{below(0.826f), "linkedin"},
                                           RatioCase{0.826f, "linkedin"}, RatioCase{above(0.826f), "pinterest"},
                                           RatioCase{1.0f, "pinterest"}, RatioCase{5.0f, "pinterest"},
                                           RatioCase{-1.0f, "twitter"}));

// Pointer positions in pixels of the 310-pixel image; the borders lie at
// 96.1, 170.5, 223.51 and 256.06 pixels.
struct MoveCase {
    // Fractional, so that a case can lie on a border itself: 0.31 * 310 = 96.1.
    double x;
    const char* network;
    const char* tooltip;
};

void PrintTo(const MoveCase& c, std::ostream* os)
{
    *os << "x=" << c.x << "px -> " << c.network;
}

class ShareMove : public ShareFixture, public ::testing::WithParamInterface<MoveCase> {};

TEST_P(ShareMove, SelectsNetworkAndTooltip)
{
    SocialShare share;
    share.InitProperties();
    share.show();
    moveTo(share, GetParam().x);
    EXPECT_EQ(share.SelectedNetwork(), QString::fromLatin1(GetParam().network));
    EXPECT_EQ(share.IMG()->ToolTipText(), QString::fromLatin1(GetParam().tooltip));
}

INSTANTIATE_TEST_SUITE_P(
    AcrossTheStrip, ShareMove,
    ::testing::Values(MoveCase{0, "twitter", "Share on twitter."}, MoveCase{96, "twitter", "Share on twitter."},
                      MoveCase{96.1, "facebook", "Share on Facebook."}, MoveCase{97, "facebook", "Share on Facebook."},
                      MoveCase{170, "facebook", "Share on Facebook."}, MoveCase{170.5, "google", "Share on Google."},
                      MoveCase{223, "google", "Share on Google."}, MoveCase{223.51, "google", "Share on Google."},
                      // Past 0.721 in double precision, exactly 0.721 in single.
                      MoveCase{223.51001, "google", "Share on Google."},
                      MoveCase{224, "linkedin", "Share on LinkedIn."}, MoveCase{256, "linkedin", "Share on LinkedIn."},
                      MoveCase{256.06, "linkedin", "Share on LinkedIn."},
                      MoveCase{257, "pinterest", "Share on Pinterest."},
                      MoveCase{309, "pinterest", "Share on Pinterest."}));

TEST_F(ShareFixture, NothingSelectedAndNoTooltipBeforeTheFirstMove)
{
    SocialShare share;
    share.InitProperties();
    EXPECT_TRUE(share.SelectedNetwork().isEmpty());
    EXPECT_TRUE(share.IMG()->ToolTipText().isEmpty());
}

// A new tooltip text shows from the next move on, also over the same button.
TEST_F(ShareFixture, TooltipIsSetAgainOnEveryMove)
{
    SocialShare share;
    share.InitProperties();
    share.show();
    moveTo(share, 10);
    share.setTooltipTwitter(QStringLiteral("Tweet it"));
    EXPECT_EQ(share.IMG()->ToolTipText(), QStringLiteral("Share on twitter."));
    moveTo(share, 10);
    EXPECT_EQ(share.IMG()->ToolTipText(), QStringLiteral("Tweet it"));
}

// The ratio is of the image's present width: a wider image moves the borders.
TEST_F(ShareFixture, RatioFollowsTheImageWidth)
{
    SocialShare share;
    share.InitProperties();
    share.show();
    // At this width the first border lies at 0.31 * 620 = 192.2, between the two moves below.
    share.IMG()->resize(620, 33);
    moveTo(share, 192);  // 0.3097
    EXPECT_EQ(share.SelectedNetwork(), QStringLiteral("twitter"));
    moveTo(share, 193);  // 0.3113
    EXPECT_EQ(share.SelectedNetwork(), QStringLiteral("facebook"));
}

// ------------------------------------------------------------ click

struct ClickCase {
    double x;
    const char* address;
};

void PrintTo(const ClickCase& c, std::ostream* os)
{
    *os << "x=" << c.x << "px -> " << c.address;
}

class ShareClick : public ShareFixture, public ::testing::WithParamInterface<ClickCase> {};

TEST_P(ShareClick, OpensTheSharePageWithTheControlsWindow)
{
    SocialShare share;
    share.InitProperties();
    share.show();
    // The move has to come before the click, since it is what selects the network; the click's
    // position only has to lie on the image.
    moveTo(share, GetParam().x);
    QTest::mouseClick(share.IMG(), Qt::LeftButton, {}, QPoint(int(GetParam().x), 10));
    ASSERT_EQ(fakes.shell->calls.size(), 1);
    const RecordingShell::Call& call = fakes.shell->calls.first();
    // This strip has no parent, so it is its own top-level window and becomes the owner itself.
    EXPECT_EQ(call.owner.data(), &share);
    EXPECT_EQ(call.verb, QStringLiteral("open"));
    EXPECT_EQ(call.address, QString::fromLatin1(GetParam().address));
}

// One position well inside each band: 40, 130, 195, 240 and 280 of 310 pixels give the ratios
// 0.13, 0.42, 0.63, 0.77 and 0.90, so rounding at the borders plays no part here.
INSTANTIATE_TEST_SUITE_P(
    FiveBands, ShareClick,
    ::testing::Values(ClickCase{40,
                                "https://twitter.com/home?status=http://www.example.org "
                                "Message%20to%20post%20to%20Twitter%20%28140%20characters%20max%29."},
                      ClickCase{130, "https://www.facebook.com/sharer/sharer.php?u=http://www.example.org"},
                      ClickCase{195, "https://plus.google.com/share?url=http://www.example.org"},
                      ClickCase{240,
                                "https://www.linkedin.com/shareArticle?mini=true&url=http://www.example.org"
                                "&title=LinkedIn%20share%20title&summary=Message%20to%20post%20to%20LinkedIn."},
                      ClickCase{
                          280,
                          "http://pinterest.com/pin/create/button/?url=http://www.example.org"
                          "&media=http://www.example.org/box.jpg&description=Message%20to%20post%20to%20Pinterest"}));

// The opener is handed the top-level window, never the control: asked for a
// native handle, a child would turn itself and its relatives native.
TEST_F(ShareFixture, TheOpenersOwnerIsTheTopLevelWindow)
{
    StripInWindow strip;
    QWidget& window = strip.window;
    SocialShare* share = strip.share;
    moveTo(*share, 130);
    QTest::mouseClick(share->IMG(), Qt::LeftButton, {}, QPoint(130, 10));
    ASSERT_EQ(fakes.shell->calls.size(), 1);
    EXPECT_EQ(fakes.shell->calls.first().owner.data(), &window);
    // Qt sets this attribute on a child widget once its native handle has been asked for, so its
    // absence shows that opening the page never did that to the strip.
    EXPECT_FALSE(share->testAttribute(Qt::WA_NativeWindow));
}

// A double-click through the window system (press, release, press, release
// in quick succession) is one click and a double-click: one page.
TEST_F(ShareFixture, ADoubleClickOpensOnePage)
{
    StripInWindow strip;
    QWidget& window = strip.window;
    SocialShare* share = strip.share;
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    const QPoint at = share->IMG()->mapTo(&window, QPoint(40, 10));
    // Selects twitter through the window first, as 40 / 310 = 0.13; without a move before it, the
    // click would open nothing.
    QTest::mouseMove(window.windowHandle(), at);
    QSignalSpy doubleClicks(share->IMG(), &ShareImage::DblClick);
    QTest::mouseDClick(window.windowHandle(), Qt::LeftButton, {}, at);
    // Proves that Qt did deliver the second press as a double-click, so the single call below is
    // not due to a lost event.
    EXPECT_EQ(doubleClicks.count(), 1);
    ASSERT_EQ(fakes.shell->calls.size(), 1);
    EXPECT_TRUE(fakes.shell->calls.first().address.startsWith(QStringLiteral("https://twitter.com/home?status=")));
}

// The keyboard reaches every button: Tab onto the strip, arrows choose (the
// tooltip follows as for a move), Enter or Space opens.
TEST_F(ShareFixture, TheKeyboardChoosesAndOpensEachButton)
{
    StripInWindow strip;
    QWidget& window = strip.window;
    SocialShare* share = strip.share;
    // A widget has keyboard focus only while its window is the active one, so activation must come
    // first.
    QApplication::setActiveWindow(&window);
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
    ShareImage* img = share->IMG();
    img->setFocus();
    ASSERT_TRUE(img->hasFocus());
    // Taking the focus alone already selects the first button, with no pointer move and no arrow
    // key.
    EXPECT_EQ(share->SelectedNetwork(), QStringLiteral("twitter"));
    // The fifth Right finds the last button selected and stays there, so pinterest is expected
    // twice: the choice does not wrap round.
    const char* const order[] = {"facebook", "google", "linkedin", "pinterest", "pinterest"};
    for (const char* network : order) {
        QTest::keyClick(img, Qt::Key_Right);
        EXPECT_EQ(share->SelectedNetwork(), QString::fromLatin1(network));
    }
    EXPECT_EQ(img->ToolTipText(), QStringLiteral("Share on Pinterest."));
    // Left goes back from pinterest to linkedin, which Return opens; Home jumps to twitter, which
    // Space opens. Hence exactly two calls, in that order.
    QTest::keyClick(img, Qt::Key_Left);
    QTest::keyClick(img, Qt::Key_Return);
    QTest::keyClick(img, Qt::Key_Home);
    QTest::keyClick(img, Qt::Key_Space);
    ASSERT_EQ(fakes.shell->calls.size(), 2);
    EXPECT_TRUE(fakes.shell->calls[0].address.startsWith(QStringLiteral("https://www.linkedin.com/")));
    EXPECT_TRUE(fakes.shell->calls[1].address.startsWith(QStringLiteral("https://twitter.com/")));
}

// Screen readers see five named buttons on the strip, at the places drawn,
// each opening its page when pressed.
TEST_F(ShareFixture, ScreenReadersSeeFiveNamedButtonsThatOpenTheirPages)
{
    SocialShare share;
    share.InitProperties();
    share.show();
    QAccessibleInterface* strip = QAccessible::queryAccessibleInterface(share.IMG());
    ASSERT_NE(strip, nullptr);
    ASSERT_EQ(strip->childCount(), 5);
    const struct {
        const char* name;
        double x;  // a pixel of the picture inside that button
        const char* address;
    } buttons[] = {
        {"Share on Twitter", 40, "https://twitter.com/"},     {"Share on Facebook", 130, "https://www.facebook.com/"},
        {"Share on Google", 195, "https://plus.google.com/"}, {"Share on LinkedIn", 240, "https://www.linkedin.com/"},
        {"Share on Pinterest", 280, "http://pinterest.com/"},
    };
    for (int i = 0; i < 5; ++i) {
        QAccessibleInterface* b = strip->child(i);
        ASSERT_NE(b, nullptr);
        EXPECT_EQ(b->role(), QAccessible::Button);
        EXPECT_EQ(b->text(QAccessible::Name), QString::fromLatin1(buttons[i].name));
        EXPECT_EQ(strip->indexOfChild(b), i);
        // Accessible rectangles and childAt() work in screen coordinates, so the point on the
        // image has to be mapped first.
        const QPoint inside = share.IMG()->mapToGlobal(QPoint(int(buttons[i].x), 10));
        EXPECT_TRUE(b->rect().contains(inside)) << buttons[i].name;
        EXPECT_EQ(strip->childAt(inside.x(), inside.y()), b) << buttons[i].name;
        ASSERT_NE(b->actionInterface(), nullptr);
        // No pointer has moved over the strip in this test, so each button must open its own
        // network's page by itself; the count of i + 1 shows that one press opens one page.
        b->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
        ASSERT_EQ(fakes.shell->calls.size(), i + 1);
        EXPECT_TRUE(fakes.shell->calls.last().address.startsWith(QString::fromLatin1(buttons[i].address)))
            << fakes.shell->calls.last().address.toStdString();
    }
}

// The click uses the network the last move left; it does no hit test of its
// own and changes nothing, so a second click opens the same page again.
TEST_F(ShareFixture, ClickActsOnTheLastMove)
{
    SocialShare share;
    share.InitProperties();
    share.show();
    moveTo(share, 130);
    // Leaving the strip clears nothing.
    QEvent leave(QEvent::Leave);
    QApplication::sendEvent(share.IMG(), &leave);
    EXPECT_EQ(share.IMG()->ToolTipText(), QStringLiteral("Share on Facebook."));
    // On a widget, QTest::mouseClick sends a press and a release but no move. So although 300 lies
    // over the Pinterest button and 5 over the Twitter one, both clicks open the Facebook page
    // selected at 130.
    QTest::mouseClick(share.IMG(), Qt::LeftButton, {}, QPoint(300, 10));
    QTest::mouseClick(share.IMG(), Qt::LeftButton, {}, QPoint(5, 10));
    ASSERT_EQ(fakes.shell->calls.size(), 2);
    for (const auto& call : fakes.shell->calls)
        EXPECT_EQ(call.address, QStringLiteral("https://www.facebook.com/sharer/sharer.php?u=http://www.example.org"));
    EXPECT_EQ(share.SelectedNetwork(), QStringLiteral("facebook"));
}

// Before any move there is no network and no address: the shell is not asked.
TEST_F(ShareFixture, ClickBeforeAnyMoveOpensNothing)
{
    SocialShare share;
    share.InitProperties();
    share.show();
    // The point lies on the Twitter button, which shows that the click's own position selects
    // nothing.
    QTest::mouseClick(share.IMG(), Qt::LeftButton, {}, QPoint(40, 10));
    EXPECT_TRUE(fakes.shell->calls.isEmpty());
}

TEST_F(ShareFixture, OnlyALeftClickOnTheImageOpens)
{
    SocialShare share;
    share.InitProperties();
    share.show();
    moveTo(share, 40);
    QTest::mouseClick(share.IMG(), Qt::RightButton, {}, QPoint(40, 10));
    QTest::mouseClick(share.IMG(), Qt::MiddleButton, {}, QPoint(40, 10));
    // Pressed on the image, released outside it.
    QTest::mousePress(share.IMG(), Qt::LeftButton, {}, QPoint(40, 10));
    // The image is 33 pixels high, so y = 60 lies below it and the release completes no click.
    QTest::mouseRelease(share.IMG(), Qt::LeftButton, {}, QPoint(40, 60));
    EXPECT_TRUE(fakes.shell->calls.isEmpty());
}

// Texts are composed when the click comes, from the properties as they are.
TEST_F(ShareFixture, ClickComposesFromThePresentProperties)
{
    SocialShare share;
    share.InitProperties();
    share.show();
    moveTo(share, 240);
    share.setUrlToShare(QStringLiteral("http://a.example/?q=1&r=2"));
    share.setPostTitleLinkedIn(QStringLiteral("100% (new)"));
    // An empty message leaves its parameter in place with nothing after it, so the address ends in
    // "&summary=" and does not drop the name.
    share.setPostMessageLinkedin(QString());
    QTest::mouseClick(share.IMG(), Qt::LeftButton, {}, QPoint(240, 10));
    ASSERT_EQ(fakes.shell->calls.size(), 1);
    EXPECT_EQ(fakes.shell->calls.first().address,
              QStringLiteral("https://www.linkedin.com/shareArticle?mini=true&url=http://a.example/?q=1&r=2"
                             "&title=100%%20%28new%29&summary="));
    // The property keeps the text as it was set.
    EXPECT_EQ(share.PostTitleLinkedIn(), QStringLiteral("100% (new)"));
}

// ------------------------------------------------------------ properties

struct DefaultCase {
    P property;
    const char* key;
    const char* value;
};

// The order counts: the round-trip test expects the bag's keys in it, and
// WritesAnnounceTheirProperty calls its setters in it. The keys must match to the letter, and
// their spelling is not uniform: "TooltipLinkedin" and "PostMessageLinkedin" stand beside
// "PostTitleLinkedIn".
const DefaultCase kDefaults[] = {
    {SocialShare::TooltipTwitterProperty, "TooltipTwitter", "Share on twitter."},
    {SocialShare::TooltipFacebookProperty, "TooltipFacebook", "Share on Facebook."},
    {SocialShare::TooltipGoogleProperty, "TooltipGoogle", "Share on Google."},
    {SocialShare::TooltipLinkedinProperty, "TooltipLinkedin", "Share on LinkedIn."},
    {SocialShare::TooltipPinterestProperty, "TooltipPinterest", "Share on Pinterest."},
    {SocialShare::PostMessageTwitterProperty, "PostMessageTwitter", "Message to post to Twitter (140 characters max)."},
    {SocialShare::PostMessagePinterestProperty, "PostMessagePinterest", "Message to post to Pinterest"},
    {SocialShare::PostMessageLinkedinProperty, "PostMessageLinkedin", "Message to post to LinkedIn."},
    {SocialShare::PostTitleLinkedInProperty, "PostTitleLinkedIn", "LinkedIn share title"},
    {SocialShare::PostPhotoUrlPinterestProperty, "PostPhotoUrlPinterest", "http://www.example.org/box.jpg"},
    {SocialShare::UrlToShareProperty, "UrlToShare", "http://www.example.org"},
};

class ShareDefaults : public ShareFixture, public ::testing::WithParamInterface<DefaultCase> {};

TEST_P(ShareDefaults, NewAndLoadedFromAnEmptyBag)
{
    const DefaultCase& c = GetParam();
    EXPECT_EQ(SocialShare::propertyName(c.property), QString::fromLatin1(c.key));
    // A strip gets its values in one of two ways, InitProperties when newly placed or
    // ReadProperties when loaded, and both must arrive at the same defaults.
    SocialShare placed;
    placed.InitProperties();
    EXPECT_EQ(placed.value(c.property), QString::fromLatin1(c.value));
    SocialShare loaded;
    loaded.ReadProperties(PropertyBag());
    EXPECT_EQ(loaded.value(c.property), QString::fromLatin1(c.value));
}

INSTANTIATE_TEST_SUITE_P(Eleven, ShareDefaults, ::testing::ValuesIn(kDefaults),
                         [](const auto& info) { return std::string(info.param.key); });

// Gives each property a text of its own, such as "changed 3 & more" for 3. It differs from the
// defaults, so it is not left out on writing, and from the other properties' texts, so two swapped
// keys would be noticed.
QString changed(int p)
{
    return QStringLiteral("changed %1 & more").arg(p);
}

// Every key is written under its exact name, in table order, and reads back,
// also after the form definition's JSON and with the keys in lower case.
TEST_F(ShareFixture, PropertyBagRoundTrip)
{
    SocialShare share;
    share.InitProperties();
    for (int p = 0; p < SocialShare::PropertyCount; ++p)
        share.setValue(P(p), changed(p));
    PropertyBag bag;
    share.WriteProperties(bag);
    QStringList expectedKeys;
    for (const DefaultCase& c : kDefaults)
        expectedKeys << QString::fromLatin1(c.key);
    // The order is checked on the bag itself, because a QJsonObject keeps its keys sorted and
    // would lose the order of writing.
    EXPECT_EQ(bag.keys(), expectedKeys);

    QJsonObject lower;
    const QJsonObject json = bag.toJson();
    for (auto it = json.begin(); it != json.end(); ++it)
        lower.insert(it.key().toLower(), it.value());

    // Both bags must load alike, which holds only if the lookup of a key ignores its case.
    for (const PropertyBag& stored : {PropertyBag::fromJson(json), PropertyBag::fromJson(lower)}) {
        SocialShare loaded;
        loaded.ReadProperties(stored);
        for (int p = 0; p < SocialShare::PropertyCount; ++p)
            EXPECT_EQ(loaded.value(P(p)), changed(p)) << SocialShare::propertyName(P(p)).toStdString();
    }
}

// A value at its default is left out of the stored form; a missing key reads
// as its default while the present ones keep their values.
TEST_F(ShareFixture, DefaultsAreLeftOutAndMissingKeysReadAsDefaults)
{
    SocialShare share;
    share.InitProperties();
    PropertyBag bag;
    share.WriteProperties(bag);
    EXPECT_TRUE(bag.keys().isEmpty());

    PropertyBag partial;
    partial.WriteProperty(QStringLiteral("PostTitleLinkedIn"), QStringLiteral("T"));
    partial.WriteProperty(QStringLiteral("TooltipLinkedin"), QStringLiteral("L"));
    partial.WriteProperty(QStringLiteral("PostMessageLinkedin"), QStringLiteral("M"));
    // Near-miss spellings are other keys and are ignored.
    partial.WriteProperty(QStringLiteral("TooltipLinked"), QStringLiteral("x"));
    partial.WriteProperty(QStringLiteral("UrlToShare "), QStringLiteral("x"));
    SocialShare loaded;
    loaded.ReadProperties(partial);
    // The three keys written above give their short texts, and the other properties fall back to
    // the table's defaults.
    for (const DefaultCase& c : kDefaults) {
        QString expected = QString::fromLatin1(c.value);
        if (c.property == SocialShare::PostTitleLinkedInProperty)
            expected = QStringLiteral("T");
        else if (c.property == SocialShare::TooltipLinkedinProperty)
            expected = QStringLiteral("L");
        else if (c.property == SocialShare::PostMessageLinkedinProperty)
            expected = QStringLiteral("M");
        EXPECT_EQ(loaded.value(c.property), expected) << c.key;
    }
}

// A stored value that is no text is the host's type-mismatch error, named.
TEST_F(ShareFixture, StoredValueThatIsNoTextIsATypeMismatch)
{
    PropertyBag bag;
    // A map has no conversion to text, unlike a number, which QVariant would turn into a string;
    // so it is a value that can bring out the error.
    bag.WriteProperty(QStringLiteral("UrlToShare"), QVariantMap{{QStringLiteral("a"), 1}});
    SocialShare share;
    // FAIL() reports the case in which the read returns without an error. An exception of another
    // type is not caught here and reaches GoogleTest, which counts it as a failure too.
    try {
        share.ReadProperties(bag);
        FAIL() << "no error";
    } catch (const HostError& e) {
        EXPECT_EQ(e.Number, 13);
        EXPECT_EQ(e.Description, "Type mismatch");
    }
}

// Each write announces its property by name; Caption and ForeColor keep nothing.
TEST_F(ShareFixture, WritesAnnounceTheirProperty)
{
    SocialShare share;
    share.InitProperties();
    // Made after InitProperties, so the list holds only what the setters below announce, whatever
    // loading the defaults may emit.
    QSignalSpy spy(&share, &SocialShare::PropertyChanged);
    share.setTooltipTwitter(QStringLiteral("a"));
    share.setTooltipFacebook(QStringLiteral("a"));
    share.setTooltipGoogle(QStringLiteral("a"));
    share.setTooltipLinkedin(QStringLiteral("a"));
    share.setTooltipPinterest(QStringLiteral("a"));
    share.setPostMessageTwitter(QStringLiteral("a"));
    share.setPostMessagePinterest(QStringLiteral("a"));
    share.setPostMessageLinkedin(QStringLiteral("a"));
    share.setPostTitleLinkedIn(QStringLiteral("a"));
    share.setPostPhotoUrlPinterest(QStringLiteral("a"));
    share.setUrlToShare(QStringLiteral("a"));
    share.setCaption(QStringLiteral("Caption text"));
    share.setForeColor(0xFF);
    share.setUrlToShare(QStringLiteral("a"));  // the same value is announced again
    QStringList names;
    for (const auto& args : spy)
        names << args.at(0).toString();
    QStringList expected;
    for (const DefaultCase& c : kDefaults)
        expected << QString::fromLatin1(c.key);
    expected << QStringLiteral("Caption") << QStringLiteral("ForeColor") << QStringLiteral("UrlToShare");
    EXPECT_EQ(names, expected);
    // The text properties all hold "a" now; the calls for Caption and ForeColor have altered none
    // of them.
    for (int p = 0; p < SocialShare::PropertyCount; ++p)
        EXPECT_EQ(share.value(P(p)), QStringLiteral("a"));

    PropertyBag bag;
    share.WriteProperties(bag);
    EXPECT_FALSE(bag.contains(QStringLiteral("Caption")));
    EXPECT_FALSE(bag.contains(QStringLiteral("ForeColor")));
}

// ------------------------------------------------------------ look

TEST_F(ShareFixture, ImageKeepsItsPlaceWhateverTheControlsSize)
{
    SocialShare share;
    // Size, picture place and background are there without InitProperties, so they come from
    // construction and do not depend on any loaded property.
    EXPECT_EQ(share.size(), QSize(311, 46));
    EXPECT_EQ(share.IMG()->geometry(), QRect(0, 4, 310, 33));
    share.resize(600, 200);
    EXPECT_EQ(share.IMG()->geometry(), QRect(0, 4, 310, 33));
    EXPECT_EQ(share.palette().color(QPalette::Window), QColor(Qt::white));
}

TEST_F(ShareFixture, ShowsTheStripWithTheHandCursor)
{
    SocialShare share;
    EXPECT_EQ(share.IMG()->Picture().size(), QSize(310, 33));
    // Qt reports this shape for a cursor made from a pixmap, so the check tells the strip's own
    // hand from Qt's built-in one.
    EXPECT_EQ(share.IMG()->cursor().shape(), Qt::BitmapCursor);
    EXPECT_EQ(share.IMG()->cursor().pixmap().size(), QSize(32, 32));
    EXPECT_EQ(share.IMG()->cursor().hotSpot(), QPoint(11, 1));
}

// Each hit-test border falls into a gap between two buttons: the column
// under it is background from top to bottom, and both neighbours are not.
TEST(ShareStripPicture, BordersFallIntoGaps)
{
    // Converted to one known pixel format, so that the colour test does not depend on how the
    // picture file stores its pixels.
    const QImage strip = QImage(QString::fromLatin1(SocialShare::kPicturePath)).convertToFormat(QImage::Format_RGB32);
    ASSERT_EQ(strip.size(), QSize(310, 33));
    // A column counts as background only if red, green and blue reach 230 in each of its pixels;
    // one darker pixel rules it out.
    auto whiteColumn = [&](int x) {
        for (int y = 0; y < strip.height(); ++y) {
            const QRgb c = strip.pixel(x, y);
            if (qRed(c) < 230 || qGreen(c) < 230 || qBlue(c) < 230)
                return false;
        }
        return true;
    };
    // The cast to int takes the pixel column that holds the border, so 96.1 is tested at column
    // 96. The columns named beside it lie five or six pixels away and must touch a button. A
    // changed picture or hit-test ratio needs these numbers checked again.
    const struct {
        double border;
        int leftButton;
        int rightButton;
    } gaps[] = {{96.1, 90, 102}, {170.5, 165, 176}, {223.51, 218, 229}, {256.06, 251, 262}};
    for (const auto& g : gaps) {
        EXPECT_TRUE(whiteColumn(int(g.border))) << g.border;
        EXPECT_FALSE(whiteColumn(g.leftButton)) << g.border;
        EXPECT_FALSE(whiteColumn(g.rightButton)) << g.border;
    }
}

}  // namespace
