/*
 * Pins down the text rules behind the share pages: which characters are escaped, how each
 * network's address is put together, and how the Twitter address is cut to 140 characters.
 * EncodeForUrl is tested alone first; composeShareAddress then runs on fixed settings and texts,
 * so the expected addresses can be written out in full. The cut applies to the finished address,
 * after encoding, so an escape counts as three characters there. The lengths in the Twitter tests
 * add up from the 32-character prefix, the shared address, one space and the encoded message.
 */
#include "controls/share/ShareAddress.h"
#include "tests/share/ShareTestSettings.h"

#include <gtest/gtest.h>
#include <ostream>

namespace {

struct EscapeRow {
    char16_t ch;
    const char* escape;
};

// GoogleTest finds this by argument-dependent lookup to describe a failing row, so it has to stay
// in the namespace of EscapeRow. Narrowing to char loses nothing, as the characters tested are
// ASCII.
void PrintTo(const EscapeRow& r, std::ostream* os)
{
    *os << "'" << char(r.ch) << "' -> " << r.escape;
}

class EncodeEscapes : public ::testing::TestWithParam<EscapeRow> {};

TEST_P(EncodeEscapes, EveryOccurrenceIsReplacedInPlace)
{
    const QString c(QChar(GetParam().ch));
    const QString e = QString::fromLatin1(GetParam().escape);
    EXPECT_EQ(EncodeForUrl(c), e);
    // Puts the character at the start, twice in a row in the middle, and at the end: a space gives
    // "%20ab%20%20z%20". A replacement that stopped at the first hit or skipped a neighbour would
    // fail.
    EXPECT_EQ(EncodeForUrl(c + QStringLiteral("ab") + c + c + QStringLiteral("z") + c),
              e + QStringLiteral("ab") + e + e + QStringLiteral("z") + e);
    // Encoding the result again changes nothing.
    EXPECT_EQ(EncodeForUrl(e), e);
}

// The percent sign is not among the nineteen. That is why a second pass leaves "%20" alone, and
// also why a literal percent in a text goes through unescaped.
INSTANTIATE_TEST_SUITE_P(AllNineteen, EncodeEscapes,
                         ::testing::Values(EscapeRow{u' ', "%20"}, EscapeRow{u'!', "%21"}, EscapeRow{u'#', "%23"},
                                           EscapeRow{u'$', "%24"}, EscapeRow{u'&', "%26"}, EscapeRow{u'\'', "%27"},
                                           EscapeRow{u'(', "%28"}, EscapeRow{u')', "%29"}, EscapeRow{u'*', "%2A"},
                                           EscapeRow{u'+', "%2B"}, EscapeRow{u',', "%2C"}, EscapeRow{u'/', "%2F"},
                                           EscapeRow{u':', "%3A"}, EscapeRow{u';', "%3B"}, EscapeRow{u'=', "%3D"},
                                           EscapeRow{u'?', "%3F"}, EscapeRow{u'@', "%40"}, EscapeRow{u'[', "%5B"},
                                           EscapeRow{u']', "%5D"}));

class EncodePassesThrough : public ::testing::TestWithParam<const char16_t*> {};

TEST_P(EncodePassesThrough, Unchanged)
{
    const QString text = QString::fromUtf16(GetParam());
    EXPECT_EQ(EncodeForUrl(text), text);
}

// Text outside the nineteen stays as it is, including a lone or half escape, quotes, control
// characters and letters beyond ASCII, which are not turned into UTF-8 escapes. The last row shows
// that empty input gives empty output.
INSTANTIATE_TEST_SUITE_P(OtherCharacters, EncodePassesThrough,
                         ::testing::Values(u"AZaz09", u"-._~", u"%", u"%2", u"\"<>", u"\\^`{|}", u"\t\r\n\x01\x7f",
                                           u"\u00e9\u00fc\u00df", u"\u4e2d\u6587", u"\U0001F600", u""));

struct EncodeCase {
    const char* text;
    const char* encoded;
};

void PrintTo(const EncodeCase& c, std::ostream* os)
{
    *os << '"' << c.text << "\" -> " << c.encoded;
}

class EncodeSamples : public ::testing::TestWithParam<EncodeCase> {};

TEST_P(EncodeSamples, EncodesAndIsIdempotent)
{
    const QString encoded = EncodeForUrl(QString::fromUtf8(GetParam().text));
    EXPECT_EQ(encoded, QString::fromUtf8(GetParam().encoded));
    EXPECT_EQ(EncodeForUrl(encoded), encoded);
}

// In "100% (new)" the percent is kept and the space after it becomes "%20", hence the two percent
// signs in a row in "100%%20%28new%29".
INSTANTIATE_TEST_SUITE_P(
    Texts, EncodeSamples,
    ::testing::Values(EncodeCase{"100% (new)", "100%%20%28new%29"},
                      EncodeCase{"LinkedIn share title", "LinkedIn%20share%20title"},
                      EncodeCase{"Message to post to Twitter (140 characters max).",
                                 "Message%20to%20post%20to%20Twitter%20%28140%20characters%20max%29."},
                      EncodeCase{"a=b&c=d?e#f", "a%3Db%26c%3Dd%3Fe%23f"},
                      EncodeCase{"[::1]:80/x;y,z", "%5B%3A%3A1%5D%3A80%2Fx%3By%2Cz"},
                      EncodeCase{"it's $5 *now* + tax! @me", "it%27s%20%245%20%2Anow%2A%20%2B%20tax%21%20%40me"},
                      EncodeCase{"caf\xc3\xa9 \xe2\x82\xac", "caf\xc3\xa9%20\xe2\x82\xac"}));

// ------------------------------------------------------------ address forms

struct AddressCase {
    const char* network;
    const char* expected;
};

class DefaultAddresses : public ::testing::TestWithParam<AddressCase> {};

TEST_P(DefaultAddresses, ComposedFromDefaultTexts)
{
    EXPECT_EQ(composeShareAddress(QString::fromLatin1(GetParam().network), testShareSettings(), defaultTexts()),
              QString::fromLatin1(GetParam().expected));
}

// The Twitter message is joined by a plain, unencoded space; at 32 + 22 + 1 + 66 = 121 characters
// the address stays under the cut. The last argument names each test after its network, and
// GoogleTest needs such names to be unique within the suite.
INSTANTIATE_TEST_SUITE_P(
    FiveNetworks, DefaultAddresses,
    ::testing::Values(AddressCase{"twitter",
                                  "https://twitter.com/home?status=http://www.example.org "
                                  "Message%20to%20post%20to%20Twitter%20%28140%20characters%20max%29."},
                      AddressCase{"facebook", "https://www.facebook.com/sharer/sharer.php?u=http://www.example.org"},
                      AddressCase{"google", "https://plus.google.com/share?url=http://www.example.org"},
                      AddressCase{"linkedin",
                                  "https://www.linkedin.com/shareArticle?mini=true&url=http://www.example.org"
                                  "&title=LinkedIn%20share%20title&summary=Message%20to%20post%20to%20LinkedIn."},
                      AddressCase{
                          "pinterest",
                          "http://pinterest.com/pin/create/button/?url=http://www.example.org"
                          "&media=http://www.example.org/box.jpg&description=Message%20to%20post%20to%20Pinterest"}),
    [](const auto& info) { return std::string(info.param.network); });

TEST(ShareAddress, NoAddressForAnUnknownOrEmptyNetwork)
{
    // Keys are matched exactly: a capital letter or a trailing space makes the network unknown,
    // and an unknown key gives an empty address, not an error.
    for (const char* key : {"", "Twitter", "twitter ", "myspace"})
        EXPECT_TRUE(composeShareAddress(QString::fromLatin1(key), testShareSettings(), defaultTexts()).isEmpty())
            << key;
}

// The shared address and the picture address go in as they stand, on every
// network, while the texts around them are encoded.
TEST(ShareAddress, SharedAndPictureAddressesAreNeverEncoded)
{
    ShareTexts texts = defaultTexts();
    texts.urlToShare = QStringLiteral("http://ex.org/?a=1&b=2");
    texts.postPhotoUrlPinterest = QStringLiteral("http://ex.org/p?x=1&y=[2]");
    texts.postMessageTwitter = QStringLiteral("a&b");
    for (const char* key : {"twitter", "facebook", "google", "linkedin", "pinterest"}) {
        const QString address = composeShareAddress(QString::fromLatin1(key), testShareSettings(), texts);
        EXPECT_TRUE(address.contains(QStringLiteral("=http://ex.org/?a=1&b=2"))) << key << " " << address.toStdString();
    }
    EXPECT_TRUE(composeShareAddress(QStringLiteral("pinterest"), testShareSettings(), texts)
                    .contains(QStringLiteral("&media=http://ex.org/p?x=1&y=[2]&description=")));
    // After the shared address come the plain space and the message, whose own "&" did become
    // "%26".
    EXPECT_TRUE(composeShareAddress(QStringLiteral("twitter"), testShareSettings(), texts)
                    .endsWith(QStringLiteral("b=2 a%26b")));
}

// ------------------------------------------------------------ Twitter's cut

TEST(TwitterAddress, DefaultMessageWith28CharacterAddressIsNotCut)
{
    ShareTexts texts = defaultTexts();
    texts.urlToShare = QStringLiteral("http://www.example-site.com");  // 27
    texts.urlToShare += QLatin1Char('x');
    ASSERT_EQ(texts.urlToShare.size(), 28);
    const QString address = composeShareAddress(QStringLiteral("twitter"), testShareSettings(), texts);
    // 32 + 28 + 1 + 66 = 127, which leaves 13 characters before the cut would act.
    EXPECT_EQ(address.size(), 127);
    const QString tail = QStringLiteral("Message%20to%20post%20to%20Twitter%20%28140%20characters%20max%29.");
    ASSERT_EQ(tail.size(), 66);
    EXPECT_EQ(address, QStringLiteral("https://twitter.com/home?status=") + texts.urlToShare + QLatin1Char(' ') + tail);
}

TEST(TwitterAddress, LongMessageIsCutToExactly140)
{
    ShareTexts texts = defaultTexts();
    texts.postMessageTwitter = QString(200, QLatin1Char('m'));
    const QString address = composeShareAddress(QStringLiteral("twitter"), testShareSettings(), texts);
    ASSERT_EQ(address.size(), 140);
    // 32 + 22 + 1 characters before the message leave 85 of its letters.
    EXPECT_EQ(address, QStringLiteral("https://twitter.com/home?status=http://www.example.org ") +
                           QString(85, QLatin1Char('m')));
}

struct CutCase {
    int letters;       // letters before the comma
    const char* tail;  // how the address ends
};

void PrintTo(const CutCase& c, std::ostream* os)
{
    *os << c.letters << " letters, ends in " << c.tail;
}

class TwitterCutInEscape : public ::testing::TestWithParam<CutCase> {};

// The message starts at character 56; a comma after n letters becomes "%2C"
// at 56 + n, and the cut at 140 may leave "%", "%2" or the whole escape.
TEST_P(TwitterCutInEscape, CutFallsWhereItFalls)
{
    ShareTexts texts = defaultTexts();
    // The text after the comma makes each message long enough to be cut, even with 81 letters.
    texts.postMessageTwitter = QString(GetParam().letters, QLatin1Char('m')) + QStringLiteral(",tail of the message");
    const QString address = composeShareAddress(QStringLiteral("twitter"), testShareSettings(), texts);
    EXPECT_EQ(address.size(), 140);
    EXPECT_TRUE(address.endsWith(QString::fromLatin1(GetParam().tail))) << address.toStdString();
}

// With 84 letters the message fills characters 56 to 139, and only "%" still fits as the 140th.
// With 81 the whole escape ends at 139 and the "t" of the tail takes the last place.
INSTANTIATE_TEST_SUITE_P(Straddling, TwitterCutInEscape,
                         ::testing::Values(CutCase{84, "m%"}, CutCase{83, "m%2"}, CutCase{82, "m%2C"},
                                           CutCase{81, "m%2Ct"}));

// Half of a character outside the basic plane cannot be handed on as text:
// the cut then keeps one unit less.
TEST(TwitterAddress, CutNeverSplitsASurrogatePair)
{
    ShareTexts texts = defaultTexts();
    texts.postMessageTwitter = QString(84, QLatin1Char('m')) + QString::fromUtf16(u"\U0001F600\U0001F600");
    // The 84 letters end at character 139, so the 140th would be the first half of a pair; it is
    // dropped and 139 remain.
    const QString address = composeShareAddress(QStringLiteral("twitter"), testShareSettings(), texts);
    EXPECT_EQ(address.size(), 139);
    EXPECT_TRUE(address.endsWith(QLatin1Char('m')));

    texts.postMessageTwitter = QString(83, QLatin1Char('m')) + QString::fromUtf16(u"\U0001F600\U0001F600");
    // One letter fewer ends at 138, so the first pair fills 139 and 140 and stays whole, while the
    // second is cut off entirely.
    const QString whole = composeShareAddress(QStringLiteral("twitter"), testShareSettings(), texts);
    EXPECT_EQ(whole.size(), 140);
    EXPECT_TRUE(whole.endsWith(QString::fromUtf16(u"m\U0001F600")));
}

}  // namespace
