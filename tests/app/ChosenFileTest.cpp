#include "tests/support/AppFixture.h"

#include "controls/button/VistaButton.h"
#include "platform/controls/TextBox.h"

#include <QTimer>

namespace {

struct NestedCase {
    const char* name;
    bool outerIsBrowse;
};

inline void PrintTo(const NestedCase& c, std::ostream* os)
{
    *os << c.name;
}

}  // namespace

// Browse and Compare share one file chooser. A command started while the
// other is still setting up (its first yield after the chooser closed) opens
// the chooser again; the first command still shows and checksums the file it
// was given, not the one chosen later for the other row.
class ChosenFile : public AppFixture, public ::testing::WithParamInterface<NestedCase> {};

TEST_P(ChosenFile, StaysWithItsCommandWhenTheChooserOpensAgain)
{
    const QByteArray first = patternBytes(3000, 31);
    const QByteArray second = patternBytes(5000, 32);
    const QByteArray start = patternBytes(700, 33);
    const QString pathFirst = files.write("first.bin", first);
    const QString pathSecond = files.write("second.bin", second);
    startWith(files.write("start.bin", start));
    ASSERT_TRUE(form->cmdCompare->Enabled());

    const bool browseOuter = GetParam().outerIsBrowse;
    fakes.chooser->answers << pathFirst << pathSecond;
    fakes.chooser->onChoose = [this, browseOuter] {
        fakes.chooser->onChoose = nullptr;
        QTimer::singleShot(0, form, [this, browseOuter] {
            if (browseOuter)
                click(form->cmdCompare);
            else
                click(form->cmdBrowse);
        });
    };
    if (browseOuter)
        click(form->cmdBrowse);
    else
        click(form->cmdCompare);

    TextBox* outerPath = browseOuter ? form->txtMD5File : form->txtComparePath;
    TextBox* outerCrc = browseOuter ? form->txtVerify : form->txtCompareFile;
    TextBox* innerPath = browseOuter ? form->txtComparePath : form->txtMD5File;
    TextBox* innerCrc = browseOuter ? form->txtCompareFile : form->txtVerify;
    EXPECT_EQ(outerPath->Text(), pathFirst);
    EXPECT_EQ(outerCrc->Text(), referenceCrcText(first).toLower());
    EXPECT_EQ(innerPath->Text(), pathSecond);
    EXPECT_EQ(innerCrc->Text(), referenceCrcText(second).toLower());
    EXPECT_EQ(fakes.chooser->titles.size(), 2);
}

INSTANTIATE_TEST_SUITE_P(Commands, ChosenFile,
                         ::testing::Values(NestedCase{"CompareDuringBrowse", true},
                                           NestedCase{"BrowseDuringCompare", false}),
                         [](const ::testing::TestParamInfo<NestedCase>& info) { return std::string(info.param.name); });
