/*
 * Pins down two ways of reading a URL: a strict parser that refuses text not already properly
 * encoded, and a lenient one that percent-encodes what it can. The text written from a leniently
 * parsed URL must parse back to an equal URL, and a helper encodes text for a query.
 */
#include "core/UrlReference.h"

#include <gtest/gtest.h>

using namespace core;

TEST(UrlReference, StrictParserRefusesStrayCharacters)
{
    for (const char16_t *bad : {u"", u"https://x.example/a b", u"https://x.example/%zz", u"https://x.example/%4",
                                u"https://x.example/\u00e9", u"https://x.example/<a>", u"http://a:b/",
                                u"http://[::1/", u"https://x.example/#a#b"}) {
        EXPECT_FALSE(parseStrictUrl(bad)) << QString::fromUtf16(bad).toStdString();
    }
    // Relative references pass too, even a bare "7": strictness concerns characters and syntax,
    // not whether a scheme is present.
    for (const char16_t *good : {u"https://x.example/a%20b?q=1&r=2#f", u"/relative/path", u"7", u"mailto:a@b.example",
                                 u"https://[::1]:8443/x", u"ftp://files.example/x"}) {
        EXPECT_TRUE(parseStrictUrl(good)) << QString::fromUtf16(good).toStdString();
    }
}

TEST(UrlReference, PlatformParserEncodesWhatItCan)
{
    // Leniency has limits: empty text and a port that is not a number are refused here as well.
    EXPECT_FALSE(parseUrlReference(u""));
    EXPECT_FALSE(parseUrlReference(u"http://a:b/"));
    const auto spaced = parseUrlReference(u"https://x.example/a b.png");
    ASSERT_TRUE(spaced);
    EXPECT_EQ(urlText(*spaced), QStringLiteral("https://x.example/a%20b.png"));
    const auto umlaut = parseUrlReference(u"https://x.example/über?q=ä");
    ASSERT_TRUE(umlaut);
    EXPECT_EQ(urlText(*umlaut), QStringLiteral("https://x.example/%C3%BCber?q=%C3%A4"));
    const auto percent = parseUrlReference(u"https://x.example/100%");
    ASSERT_TRUE(percent);
    // A percent sign without two hex digits after it is taken literally and becomes %25.
    EXPECT_EQ(urlText(*percent), QStringLiteral("https://x.example/100%25"));
    const auto hashes = parseUrlReference(u"https://x.example/p##a#b");
    ASSERT_TRUE(hashes);
    // The first # starts the fragment, so the rest, "#a#b", has both of its hashes encoded.
    EXPECT_EQ(hashes->fragment(QUrl::FullyEncoded), QStringLiteral("%23a%23b"));
}

TEST(UrlReference, WrittenTextReadsBackEqual)
{
    for (const char16_t *text : {u"https://X.Example/a b/%7Euser?q=a+b&x=%2F#frag", u"HTTPS://host.example",
                                 u"https://host.example:8443/p?", u"/cover.png", u"https://h.example/é",
                                 u"https://h.example/a#b#c d"}) {
        const auto url = parseUrlReference(text);
        ASSERT_TRUE(url) << QString::fromUtf16(text).toStdString();
        const auto again = parseUrlReference(urlText(*url));
        ASSERT_TRUE(again);
        EXPECT_EQ(*again, *url) << urlText(*url).toStdString();
        // Comparing the texts as well shows that writing is stable after one round.
        EXPECT_EQ(urlText(*again), urlText(*url));
    }
}

TEST(UrlReference, QueryEncoding)
{
    // The separators &, = and / stay as they are, while the space, é (two UTF-8 bytes) and # are
    // encoded; a bare # would end the query.
    EXPECT_EQ(encodeForUrlQuery(u"a b&c=d/é#"), QStringLiteral("a%20b&c=d/%C3%A9%23"));
}
