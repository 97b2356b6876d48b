#include "AppFixture.h"

#include "DoEvents.h"
#include "OleColor.h"
#include "TextBox.h"
#include "VistaButton.h"
#include "clsCRC32.h"

#include <QRegularExpression>
#include <QTest>
#include <QTimer>
#include <functional>

namespace {

// An engine yield that runs the given action once, at the given block, then
// pumps events as the host's yield would.
struct YieldScript {
    int block = 0;
    int atBlock = 2;
    std::function<void()> action;
};

void scriptedYield(void* context)
{
    auto* s = static_cast<YieldScript*>(context);
    if (++s->block == s->atBlock && s->action) {
        auto action = std::move(s->action);
        s->action = nullptr;
        action();
    }
    DoEvents();
}

}  // namespace

class Reentrancy : public AppFixture {
protected:
    void SetUp() override
    {
        AppFixture::SetUp();
        big = patternBytes(64 * 1024, 7);
        small = patternBytes(3000, 8);
        pathBig = files.write("big.bin", big);
        pathSmall = files.write("small.bin", small);
        startWith(QString());
        setYieldHook(&scriptedYield, &script);
        QObject::connect(form->txtVerify, &TextBox::Change, [this] { verifyHistory << form->txtVerify->Text(); });
    }
    void TearDown() override
    {
        removeYieldHook();
        AppFixture::TearDown();
    }
    // The fake dialog: as the person would, click a button while a block of
    // the running checksum yields.
    void clickDuringYield(VistaButton* button)
    {
        script.action = [button] { QTimer::singleShot(0, button, [button] {
                                       QTest::mouseClick(button, Qt::LeftButton, {}, QPoint(20, 10));
                                   }); };
    }

    QByteArray big, small;
    QString pathBig, pathSmall;
    YieldScript script;
    QStringList verifyHistory;
};

TEST_F(Reentrancy, NestedBrowseFinishesFirstThenTheOuterOne)
{
    fakes.chooser->answers << pathBig << pathSmall;
    clickDuringYield(form->cmdBrowse);

    QTest::mouseClick(form->cmdBrowse, Qt::LeftButton, {}, QPoint(20, 10));

    // Both checksums finished with their own result, inner first.
    const QStringList results = verifyHistory.filter(QRegularExpression("^[0-9a-f]{8}$"));
    ASSERT_EQ(results.size(), 2) << verifyHistory.join(',').toStdString();
    EXPECT_EQ(results[0], referenceCrcText(small).toLower());
    EXPECT_EQ(results[1], referenceCrcText(big).toLower());
    // The boxes show what the last finished step wrote.
    EXPECT_EQ(form->txtMD5File->Text(), pathSmall);
    EXPECT_EQ(form->txtVerify->Text(), referenceCrcText(big).toLower());
    EXPECT_TRUE(form->cmdCompare->Enabled());
    EXPECT_TRUE(fakes.messages->shown.isEmpty());
}

TEST_F(Reentrancy, ClearAndCaseSwitchDuringAChecksum)
{
    fakes.chooser->answers << pathBig;
    script.action = [this] {
        form->cmdClear_Click();
        form->chkUppercase_Click();
    };
    form->cmdBrowse_Click();
    // Clear ran in the middle; the outer Browse then stored its result.
    EXPECT_EQ(form->txtVerify->Text(), referenceCrcText(big).toLower());
    EXPECT_TRUE(form->txtMD5File->Text().isEmpty());
    EXPECT_TRUE(form->cmdCompare->Enabled());
}

TEST_F(Reentrancy, ExitDuringAChecksumEndsCleanly)
{
    fakes.chooser->answers << pathBig;
    clickDuringYield(form->cmdExit);
    std::weak_ptr<clsCRC32> engine = form->CRCEngine;

    QTest::mouseClick(form->cmdBrowse, Qt::LeftButton, {}, QPoint(20, 10));

    EXPECT_TRUE(fakes.messages->shown.isEmpty());
    EXPECT_TRUE(engine.expired());
    EXPECT_TRUE(frmMain::instance().isNull());
    ASSERT_FALSE(form.isNull()) << "destroyed while its handler was still running";
    EXPECT_TRUE(form->isUnloaded());
    // The abandoned checksum wrote nothing.
    EXPECT_TRUE(form->txtVerify->Text().isEmpty());
    flushDeletes();
    EXPECT_TRUE(form.isNull());
}

TEST_F(Reentrancy, ExitDuringStartUpChecksum)
{
    delete form.data();
    form = new frmMain;
    frmMain::instance() = form;
    script.block = 0;
    script.action = [this] { form->cmdExit_Click(); };
    startWith(pathBig, QStringLiteral("00000000"));
    EXPECT_TRUE(fakes.messages->shown.isEmpty());
    EXPECT_TRUE(form->isUnloaded());
    flushDeletes();
    EXPECT_TRUE(form.isNull());
}
