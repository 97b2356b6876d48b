#include "app/WebAddresses.h"
#include "app/frmMain.h"
#include "controls/share/ShareImage.h"
#include "controls/share/SocialShare.h"
#include "platform/controls/PictureBox.h"
#include "tests/support/Fakes.h"
#include "tests/support/HostOnce.h"

#include <QApplication>
#include <QMouseEvent>
#include <QTest>
#include <gtest/gtest.h>
#include <memory>

namespace {

class MainWindowShare : public ::testing::Test {
protected:
    void SetUp() override
    {
        setUpHostOnce();
        form = std::make_unique<frmMain>();
        share = qobject_cast<SocialShare*>(form->Control(QStringLiteral("SocialShare")));
        ASSERT_NE(share, nullptr);
    }

    ScopedFakes fakes;
    std::unique_ptr<frmMain> form;
    SocialShare* share = nullptr;
};

TEST_F(MainWindowShare, LiesOnTheWindowInFrontOfTheBackground)
{
    EXPECT_EQ(share->geometry(), QRect(264, 408, 313, 49));
    EXPECT_EQ(share->parentWidget(), form.get());
    // What the window shows at the strip's place is the strip's image.
    EXPECT_EQ(form->childAt(QPoint(264 + 40, 408 + 20)), share->IMG());
    EXPECT_EQ(share->IMG()->Picture().size(), QSize(310, 33));
}

// What is posted is the program's own words, the same for every network,
// never the control's placeholders; the rest keeps its defaults, the two
// addresses being the program's settings.
const QString kPosted = QStringLiteral("Velko-CRC32 - a free CRC-32 and SHA-256 checksum utility");

TEST_F(MainWindowShare, PostsTheProgramsOwnWordsAndKeepsTheOtherDefaults)
{
    EXPECT_EQ(share->UrlToShare(), webAddresses().share.urlToShare);
    EXPECT_EQ(share->PostPhotoUrlPinterest(), webAddresses().share.postPhotoUrlPinterest);
    EXPECT_EQ(share->TooltipTwitter(), QStringLiteral("Share on twitter."));
    EXPECT_EQ(share->PostTitleLinkedIn(), QStringLiteral("Velko-CRC32"));
    for (const QString& posted :
         {share->PostMessageTwitter(), share->PostMessagePinterest(), share->PostMessageLinkedin()})
        EXPECT_EQ(posted, kPosted);
    // Twitter's address is cut to 140 characters: the shared address, a
    // space and the encoded words fit whole.
    EXPECT_LE(webAddresses().share.twitterPrefix.size() + webAddresses().share.urlToShare.size() + 1 +
                  QString(kPosted).replace(QLatin1Char(' '), QStringLiteral("%20")).size(),
              140);
    EXPECT_TRUE(share->SelectedNetwork().isEmpty());
}

// A person points at the Tweet button and clicks it: the program's own share
// page for Twitter goes to the shell, with the main window as the owner (the
// strip itself would be made a native window if the opener asked it for a
// handle).
TEST_F(MainWindowShare, ClickOnTweetOpensTheTwitterSharePage)
{
    form->show();
    ShareImage* img = share->IMG();
    const QPointF at(40, 15);
    QMouseEvent move(QEvent::MouseMove, at, img->mapToGlobal(at), Qt::NoButton, Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(img, &move);
    QTest::mouseClick(img, Qt::LeftButton, {}, at.toPoint());
    ASSERT_EQ(fakes.shell->calls.size(), 1);
    const auto& call = fakes.shell->calls.first();
    EXPECT_EQ(call.owner.data(), form.get());
    EXPECT_EQ(call.verb, QStringLiteral("open"));
    EXPECT_EQ(call.address, webAddresses().share.twitterPrefix + webAddresses().share.urlToShare + QLatin1Char(' ') +
                                QString(kPosted).replace(QLatin1Char(' '), QStringLiteral("%20")));
    EXPECT_EQ(webAddresses().share.twitterPrefix.size(), 32);
    EXPECT_EQ(img->ToolTipText(), QStringLiteral("Share on twitter."));
}

}  // namespace
