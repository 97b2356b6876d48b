// Numbers in a window definition or a property bag that do not fit the value
// they become are refused with the host's error, never cast blindly.
#include "common/HostError.h"
#include "platform/forms/Form.h"
#include "platform/forms/FormLoader.h"
#include "platform/forms/PropertyBag.h"
#include "platform/forms/PropertyReaders.h"

#include <QFile>
#include <QFont>
#include <QJsonArray>
#include <QJsonDocument>
#include <cmath>
#include <functional>
#include <gtest/gtest.h>
#include <limits>
#include <string>

namespace {

// A small valid definition: one shape, one text box, a resizer.
QJsonObject baseDefinition()
{
    // Positions and sizes are in twips, 15 to a pixel, while font sizes are in points. Tests
    // change single values of this object, so it must load without error itself; otherwise a
    // refusal would say nothing about the changed value.
    return QJsonObject{{"name", "frmRange"},
                       {"clientWidth", 3000},
                       {"clientHeight", 1500},
                       {"backColor", 0xFFFFFF},
                       {"font", QJsonObject{{"name", "Liberation Sans"}, {"size", 9}}},
                       {"controls", QJsonArray{QJsonObject{{"name", "Shape1"},
                                                           {"kind", "Shape"},
                                                           {"left", 150},
                                                           {"top", 150},
                                                           {"width", 1500},
                                                           {"height", 300},
                                                           {"fillColor", 0x00FF00}},
                                               QJsonObject{{"name", "txtA"},
                                                           {"kind", "TextBox"},
                                                           {"left", 150},
                                                           {"top", 600},
                                                           {"width", 1500},
                                                           {"height", 300}}}},
                       {"resize", QJsonObject{{"formscalewidthdt", 3000}, {"formscaleheightdt", 1500}}}};
}

// Changes one value of the first (or second) control.
QJsonObject withControl(int index, const QString& key, const QJsonValue& value)
{
    // The Qt JSON accessors return copies, so a change to the control reaches the definition only
    // when the control is put back into the array and the array back into the object. The index
    // must be 0 (Shape1) or 1 (txtA).
    QJsonObject def = baseDefinition();
    QJsonArray controls = def.value("controls").toArray();
    QJsonObject c = controls[index].toObject();
    c.insert(key, value);
    controls[index] = c;
    def.insert("controls", controls);
    return def;
}

// insert replaces the value if the key is there already and adds it if not, so this can also give
// the definition a key it lacks.
QJsonObject withForm(const QString& key, const QJsonValue& value)
{
    QJsonObject def = baseDefinition();
    def.insert(key, value);
    return def;
}

// The whole font object is replaced, so the name is repeated here and only the size differs from
// the base definition.
QJsonObject withFormFont(double size)
{
    return withForm("font", QJsonObject{{"name", "Liberation Sans"}, {"size", size}});
}

// The resize object is a copy too, and has to be inserted again after its value is changed.
QJsonObject withResize(const QString& key, double value)
{
    QJsonObject def = baseDefinition();
    QJsonObject r = def.value("resize").toObject();
    r.insert(key, value);
    def.insert("resize", r);
    return def;
}

// The parameter carries a function instead of a finished definition; the JSON is built when the
// test body calls make.
struct BadDefinition {
    const char* name;
    std::function<QJsonObject()> make;
    int number;          // the host error expected
    const char* naming;  // what the description must name
};

class RejectedDefinition : public ::testing::TestWithParam<BadDefinition> {};

}  // namespace

// Guards the other tests' starting point and fixes the scale: 3000 by 1500 twips divided by 15 is
// 200 by 100 pixels, and the shape at 150, 150 with size 1500 by 300 lands at 10, 10 with size 100
// by 20.
TEST(DefinitionRangeTest, BaseDefinitionLoads)
{
    Form form;
    ASSERT_NO_THROW(FormLoader::load(&form, baseDefinition()));
    EXPECT_EQ(form.designClientSize(), QSize(200, 100));
    EXPECT_EQ(form.Control("Shape1")->geometry(), QRect(10, 10, 100, 20));
}

// Passes only if the load throws a HostError with the expected number and a description containing
// the value's name. A load that succeeds reaches FAIL, and an exception of another type is not
// caught here and fails the test as well.
TEST_P(RejectedDefinition, ThrowsTheHostErrorNamingTheValue)
{
    Form form;
    try {
        FormLoader::load(&form, GetParam().make());
        FAIL() << "loaded a definition with an out-of-range number";
    } catch (const HostError& e) {
        EXPECT_EQ(e.Number, GetParam().number) << e.Description;
        EXPECT_NE(e.Description.find(GetParam().naming), std::string::npos) << e.Description;
    }
}

// Most cases sit far outside the range, some just past it. 32768 * 15 twips is 32768 pixels, one
// more than the largest accepted, 32767. 4294967296 * 15 twips is 2^32 pixels, which would wrap to
// 0 if cut to 32 bits. Colours may be written signed or unsigned, so the first refused values are
// 4294967296 above and -2147483649 below. A font size that is too large is an overflow, error 6,
// but zero or a negative size is error 380.
INSTANTIATE_TEST_SUITE_P(
    Numbers, RejectedDefinition,
    ::testing::Values(
        BadDefinition{"HugeClientWidth", [] { return withForm("clientWidth", 1e300); }, 6, "clientWidth"},
        BadDefinition{"HugeNegativeClientHeight", [] { return withForm("clientHeight", -1e300); }, 6, "clientHeight"},
        BadDefinition{"ClientWidthOnePixelTooWide", [] { return withForm("clientWidth", 32768 * 15); }, 6,
                      "clientWidth"},
        BadDefinition{"ControlLeftPastInt64", [] { return withControl(0, "left", 1e20); }, 6, "Shape1.left"},
        BadDefinition{"ControlHeightPastInt32", [] { return withControl(1, "height", 4294967296.0 * 15); }, 6,
                      "txtA.height"},
        BadDefinition{"FormColourAbove32Bits", [] { return withForm("backColor", 4294967296.0); }, 6, "backColor"},
        BadDefinition{"FormColourBelowSigned32Bits", [] { return withForm("backColor", -2147483649.0); }, 6,
                      "backColor"},
        BadDefinition{"ShapeColourHuge", [] { return withControl(0, "fillColor", 1e300); }, 6, "Shape1.fillColor"},
        BadDefinition{"TextBoxColourHuge", [] { return withControl(1, "backColor", -1e19); }, 6, "txtA.backColor"},
        BadDefinition{"FontSizeHuge", [] { return withFormFont(1e300); }, 6, "font size"},
        BadDefinition{"FontSizeZero", [] { return withFormFont(0); }, 380, "font size"},
        BadDefinition{"FontSizeNegative", [] { return withFormFont(-8); }, 380, "font size"},
        BadDefinition{"ControlFontHuge",
                      [] {
                          // This font object has a size and no name, so the size check must not
                          // depend on a name being present.
                          return withControl(1, "font", QJsonObject{{"size", 1e10}});
                      },
                      6, "font size"},
        BadDefinition{"ResizerDesignWidthHuge", [] { return withResize("formscalewidthdt", 1e300); }, 6,
                      "formscalewidthdt"}),
    [](const ::testing::TestParamInfo<BadDefinition>& info) { return std::string(info.param.name); });

// The counterpart of the refusals: the last accepted value on each side must load. 32767 * 15
// twips gives a width of 32767 pixels and -32768 * 15 gives a left edge of -32768. The colours are
// only required not to throw; the geometry and the font size are read back.
TEST(DefinitionRangeTest, ValuesAtTheEdgesOfTheirRangesLoad)
{
    Form form;
    QJsonObject def = withControl(0, "width", 32767 * 15);
    def.insert("backColor", 4294967295.0);  // the largest 32-bit colour
    QJsonArray controls = def.value("controls").toArray();
    QJsonObject shape = controls[0].toObject();
    shape.insert("left", -32768 * 15);
    shape.insert("fillColor", -1);  // written signed: the same bits as 0xFFFFFFFF
    controls[0] = shape;
    def.insert("controls", controls);
    // The maximum itself is still allowed, and the size must come back unreduced.
    def.insert("font", QJsonObject{{"size", PropertyBag::kMaxPointSize}});
    ASSERT_NO_THROW(FormLoader::load(&form, def));
    EXPECT_EQ(form.Control("Shape1")->geometry().left(), -32768);
    EXPECT_EQ(form.Control("Shape1")->geometry().width(), 32767);
    EXPECT_DOUBLE_EQ(form.font().pointSizeF(), PropertyBag::kMaxPointSize);
}

TEST(DefinitionRangeTest, OutOfRangeJsonTextIsRefusedThroughTheFileLoader)
{
    // The same path a definition on disk takes, with a number no integer holds.
    QByteArray text = QJsonDocument(baseDefinition()).toJson();
    // This relies on toJson writing its default indented form, with one space after the colon. If
    // the text did not match, nothing would be replaced and a valid definition would be loaded, so
    // the next line stops the test in that case.
    text.replace("\"clientWidth\": 3000", "\"clientWidth\": 1e308");
    ASSERT_TRUE(text.contains("1e308"));
    const QString path = QString::fromStdString(::testing::TempDir()) + "/range-definition.json";
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(text);
    // Closing flushes the buffered text, so the loader finds the complete definition when it opens
    // the same path.
    file.close();
    Form form;
    try {
        FormLoader::load(&form, path);
        FAIL() << "loaded clientWidth 1e308";
    } catch (const HostError& e) {
        EXPECT_EQ(e.Number, 6);
        EXPECT_NE(e.Description.find("clientWidth"), std::string::npos) << e.Description;
    }
}

struct TwipsCase {
    double twips;
    int pixels;
};

class TwipsToPixels : public ::testing::TestWithParam<TwipsCase> {};

// The conversion divides by 15 and rounds, so a fraction below one half is dropped and one above
// it goes up.
TEST_P(TwipsToPixels, RoundsToTheNearestPixel)
{
    EXPECT_EQ(FormLoader::twipsToPixels(GetParam().twips), GetParam().pixels);
}

// 7 twips is 0.47 of a pixel and gives 0, while 8 twips is 0.53 and gives 1. 22.5 twips is exactly
// 1.5 pixels and gives 2, and its negative gives -2. The last two cases show that the range
// applies to the rounded result: 32767 * 15 + 7 twips is 32767.47 pixels, which still rounds to
// 32767.
INSTANTIATE_TEST_SUITE_P(Conversions, TwipsToPixels,
                         ::testing::Values(TwipsCase{11415, 761}, TwipsCase{6735, 449}, TwipsCase{195, 13},
                                           TwipsCase{7, 0}, TwipsCase{8, 1}, TwipsCase{22.5, 2}, TwipsCase{-22.5, -2},
                                           TwipsCase{32767 * 15 + 7, 32767}, TwipsCase{-32768 * 15 - 7, -32768}));

class TwipsOutOfRange : public ::testing::TestWithParam<double> {};

// The result is not looked at, since the call must throw before it returns one.
TEST_P(TwipsOutOfRange, IsOverflow)
{
    try {
        FormLoader::twipsToPixels(GetParam());
        FAIL() << GetParam() << " twips converted";
    } catch (const HostError& e) {
        EXPECT_EQ(e.Number, 6);
    }
}

// One twip more than the last accepted cases is enough: 32767 * 15 + 8 is 32767.53 pixels and
// rounds to 32768. NaN needs its own case because it compares false with every bound, so a check
// that only asks whether a value is too small or too large would let it through.
INSTANTIATE_TEST_SUITE_P(Values, TwipsOutOfRange,
                         ::testing::Values(32767 * 15 + 8, -32768 * 15 - 8, 1e300, -1e300,
                                           std::numeric_limits<double>::infinity(),
                                           -std::numeric_limits<double>::infinity(),
                                           std::numeric_limits<double>::quiet_NaN()));

// What a stored number becomes in a property bag.
struct BagNumber {
    // The type is the one the bag is expected to choose for a number that arrives from JSON as a
    // double.
    const char* name;
    double json;
    QMetaType::Type type;
};

class BagNumbers : public ::testing::TestWithParam<BagNumber> {};

// Checks both the chosen type and the value. Exact comparison of doubles is right here, because
// each whole number in the list, powers of two included, is exactly representable.
TEST_P(BagNumbers, KeepTheirValueInATypeThatHoldsIt)
{
    const PropertyBag bag = PropertyBag::fromJson(QJsonObject{{"Value", GetParam().json}});
    const QVariant v = bag.ReadProperty("Value");
    EXPECT_EQ(v.typeId(), GetParam().type);
    EXPECT_EQ(v.toDouble(), GetParam().json);
}

// Whole numbers take the narrowest type that fits: Int up to 2147483647, then LongLong, then
// Double. The limits of LongLong are not symmetric: -2^63 is its smallest value and stays whole,
// but 2^63 is one past its largest and must remain a Double. 2147483663 is 0x8000000F, a colour
// too large for Int. A fraction such as 3.5 stays a Double whatever its size.
INSTANTIATE_TEST_SUITE_P(Numbers, BagNumbers,
                         ::testing::Values(BagNumber{"SmallWhole", -1, QMetaType::Int},
                                           BagNumber{"Int32Max", 2147483647.0, QMetaType::Int},
                                           BagNumber{"Colour", 2147483663.0, QMetaType::LongLong},
                                           BagNumber{"TwoTo62", 4611686018427387904.0, QMetaType::LongLong},
                                           BagNumber{"TwoTo63", 9223372036854775808.0, QMetaType::Double},
                                           BagNumber{"MinusTwoTo63", -9223372036854775808.0, QMetaType::LongLong},
                                           BagNumber{"Huge", 1e300, QMetaType::Double},
                                           BagNumber{"HugeNegative", -1e300, QMetaType::Double},
                                           BagNumber{"Fraction", 3.5, QMetaType::Double}),
                         [](const ::testing::TestParamInfo<BagNumber>& info) { return std::string(info.param.name); });

TEST(PropertyBagRangeTest, FontSizeOutOfRangeIsRefused)
{
    // In a bag the font object is wrapped in another one under the key "font", unlike the plain
    // font object of a form definition.
    const auto bagWithFontSize = [](double size) {
        return PropertyBag::fromJson(
            QJsonObject{{"Font", QJsonObject{{"font", QJsonObject{{"name", "Liberation Sans"}, {"size", size}}}}}});
    };
    // A valid size is read back first, which shows that the JSON has the right shape and that the
    // refusals below are due to the size alone.
    EXPECT_DOUBLE_EQ(bagWithFontSize(12).ReadProperty("Font").value<QFont>().pointSizeF(), 12);
    for (const double bad : {0.0, -3.0, 1e300, PropertyBag::kMaxPointSize * 2}) {
        try {
            // Nothing is read from the bag here: the size must already be refused while the bag is
            // being built from JSON.
            bagWithFontSize(bad);
            FAIL() << "font size " << bad << " accepted";
        } catch (const HostError& e) {
            // The same split as for form definitions: 1e300 and twice the maximum are overflows,
            // error 6, while 0 and -3 give error 380.
            EXPECT_EQ(e.Number, bad > 0 ? 6 : 380) << bad;
            EXPECT_NE(e.Description.find("font size"), std::string::npos) << e.Description;
        }
    }
}

// The typed readers turn a stored value into a control's property.
struct ReaderCase {
    // When error is not 0, expected is not looked at.
    const char* name;
    QVariant stored;
    bool colour;      // read as a colour, else as a 16-bit Integer
    qint64 expected;  // when error is 0
    int error;        // the host error expected, 0 for none
};

class TypedReaders : public ::testing::TestWithParam<ReaderCase> {};

TEST_P(TypedReaders, ConvertOrRefuse)
{
    const ReaderCase& c = GetParam();
    // Both readers are widened to qint64 so that one expected field serves them both. A colour of
    // 0xFFFFFFFF then compares as 4294967295, not as -1.
    const auto read = [&]() -> qint64 {
        return c.colour ? qint64(PropertyReaders::readColor(c.stored)) : PropertyReaders::readInteger(c.stored);
    };
    // Outside the try block, so an unexpected HostError in a case that should succeed fails the
    // test.
    if (c.error == 0) {
        EXPECT_EQ(read(), c.expected);
        return;
    }
    try {
        read();
        FAIL() << "no error for " << c.name;
    } catch (const HostError& e) {
        EXPECT_EQ(e.Number, c.error);
    }
}

// Integers round halves to the even neighbour, so 2.5 gives 2 and 3.5 gives 4. The range is
// checked after rounding: 32767.4 becomes 32767 and passes, but 32767.5 becomes 32768 and is error
// 6. Text that is not a number is error 13 instead. For colours, -1 and 4294967295 give the same
// 32 bits, 0xFFFFFFFF, and 4294967296 is the first value too large.
INSTANTIATE_TEST_SUITE_P(
    Values, TypedReaders,
    ::testing::Values(ReaderCase{"IntegerWhole", QVariant(12), false, 12, 0},
                      ReaderCase{"IntegerHalfToEvenDown", QVariant(2.5), false, 2, 0},
                      ReaderCase{"IntegerHalfToEvenUp", QVariant(3.5), false, 4, 0},
                      ReaderCase{"IntegerMaxFromDouble", QVariant(32767.4), false, 32767, 0},
                      ReaderCase{"IntegerRoundsPastMax", QVariant(32767.5), false, 0, 6},
                      ReaderCase{"IntegerMin", QVariant(-32768), false, -32768, 0},
                      ReaderCase{"IntegerBelowMin", QVariant(-32769), false, 0, 6},
                      ReaderCase{"IntegerHugeDouble", QVariant(1e300), false, 0, 6},
                      ReaderCase{"IntegerNaN", QVariant(std::numeric_limits<double>::quiet_NaN()), false, 0, 6},
                      ReaderCase{"IntegerText", QVariant(QStringLiteral("many")), false, 0, 13},
                      ReaderCase{"ColourSystem", QVariant(qint64(0x8000000F)), true, 0x8000000F, 0},
                      ReaderCase{"ColourSigned", QVariant(-1), true, 0xFFFFFFFF, 0},
                      ReaderCase{"ColourLargestFromDouble", QVariant(4294967295.0), true, 0xFFFFFFFF, 0},
                      ReaderCase{"ColourPast32Bits", QVariant(qint64(4294967296)), true, 0, 6},
                      ReaderCase{"ColourHugeDouble", QVariant(-1e300), true, 0, 6},
                      ReaderCase{"ColourInfinity", QVariant(std::numeric_limits<double>::infinity()), true, 0, 6}),
    [](const ::testing::TestParamInfo<ReaderCase>& info) { return std::string(info.param.name); });
