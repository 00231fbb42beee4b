#include "plugins/netload/HttpText.h"

#include <gtest/gtest.h>

using namespace netload;

namespace {

TUrlParts P(const std::string& url) {
    return ParseURL(url);
}

} // namespace

TEST(HttpTextTest, AddressFormsComeApart) {
    TUrlParts all = P("http://joe:secret@www.example.com:8080/pics/a.jpg?x=1");
    EXPECT_EQ(all.proto, "http");
    EXPECT_EQ(all.user, "joe");
    EXPECT_EQ(all.pass, "secret");
    EXPECT_EQ(all.host, "www.example.com");
    EXPECT_EQ(all.port, "8080");
    EXPECT_EQ(all.path, "/pics/a.jpg?x=1");

    TUrlParts userOnly = P("http://joe@host/");
    EXPECT_EQ(userOnly.user, "joe");
    EXPECT_EQ(userOnly.pass, "");
    EXPECT_EQ(userOnly.host, "host");

    // Only a host: the defaults fill in the rest.
    TUrlParts bare = WithDefaults(P("http://host"));
    EXPECT_EQ(bare.host, "host");
    EXPECT_EQ(bare.port, "80");
    EXPECT_EQ(bare.path, "/");

    TUrlParts noScheme = WithDefaults(P("host:81/a"));
    EXPECT_EQ(noScheme.proto, "http");
    EXPECT_EQ(noScheme.host, "host");
    EXPECT_EQ(noScheme.port, "81");
    EXPECT_EQ(noScheme.path, "/a");

    TUrlParts pathOnly = P("/only/a/path");
    EXPECT_EQ(pathOnly.proto, "http");
    EXPECT_EQ(pathOnly.host, "");
    EXPECT_EQ(pathOnly.path, "/only/a/path");

    TUrlParts afterScheme = P("http:page.htm");
    EXPECT_EQ(afterScheme.proto, "http");
    EXPECT_EQ(afterScheme.host, "");
    EXPECT_EQ(afterScheme.path, "page.htm");

    TUrlParts mail = P("mailto:joe@example.com");
    EXPECT_EQ(mail.proto, "mailto");
    EXPECT_EQ(mail.user, "joe");
    EXPECT_EQ(mail.host, "example.com");

    // A "://" inside the path is not a scheme.
    TUrlParts inner = P("host/redirect?to=http://other/");
    EXPECT_EQ(inner.proto, "");
    EXPECT_EQ(inner.host, "host");
    EXPECT_EQ(inner.path, "/redirect?to=http://other/");
}

TEST(HttpTextTest, AddressesAreRebuiltWithThePortOnlyWhenGiven) {
    EXPECT_EQ(BuildURL("http", "h", "", "/a"), "http://h/a");
    EXPECT_EQ(BuildURL("http", "h", "8080", "/a"), "http://h:8080/a");
    EXPECT_EQ(BuildURL("", "h", "", ""), "http://h/");
}

TEST(HttpTextTest, Base64PadsToWholeGroups) {
    EXPECT_EQ(EncodeBase64(""), "");
    EXPECT_EQ(EncodeBase64("f"), "Zg==");
    EXPECT_EQ(EncodeBase64("fo"), "Zm8=");
    EXPECT_EQ(EncodeBase64("foo"), "Zm9v");
    EXPECT_EQ(EncodeBase64("Aladdin:open sesame"), "QWxhZGRpbjpvcGVuIHNlc2FtZQ==");
    EXPECT_EQ(EncodeBase64(std::string("\xff\xfe\x00", 3)), "//4A");
}

TEST(HttpTextTest, RequestDatesNameTheDayAndMonth) {
    EXPECT_EQ(FormatRequestDate(EncodeDateTime(2000, 1, 1, 12, 30, 5)), "Sat, 01 Jan 2000 12:30:05");
    EXPECT_EQ(FormatRequestDate(EncodeDateTime(1994, 11, 6, 8, 49, 37)), "Sun, 06 Nov 1994 08:49:37");
    EXPECT_EQ(FormatRequestDate(EncodeDateTime(2026, 12, 7, 0, 0, 0)), "Mon, 07 Dec 2026 00:00:00");
    EXPECT_EQ(FormatRequestDate(EncodeDateTime(2024, 2, 29, 23, 59, 59)), "Thu, 29 Feb 2024 23:59:59");
}

TEST(HttpTextTest, DocumentNameIsTheLastSegment) {
    EXPECT_EQ(DocumentNameOf("/"), "document.htm");
    EXPECT_EQ(DocumentNameOf(""), "document.htm");
    EXPECT_EQ(DocumentNameOf("/pics/a.jpg"), "a.jpg");
    EXPECT_EQ(DocumentNameOf("/pics/holiday/"), "holiday");
    EXPECT_EQ(DocumentNameOf("/get.cgi?id=7"), "get.cgi");
}
