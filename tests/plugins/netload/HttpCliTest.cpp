#include "plugins/netload/HttpProt.h"
#include "tests/plugins/netload/NetTestSupport.h"
#include "tests/support/WindowDriver.h"

#include <gtest/gtest.h>

using namespace netload;
using nettest::Server;
using testsupport::PumpUntil;

namespace {

class HttpCliTest : public ::testing::Test {
protected:
    THttpCli http;
    kovalin::TMemoryStream body;
    bool done = false;
    WORD doneError = 0xFFFF;
    int doneCount = 0;
    std::vector<std::string> events;

    void SetUp() override {
        ASSERT_TRUE(Server().Running());
        http.BodySink = &body;
        http.OnRequestDone = [this](THttpRequest, WORD e) {
            done = true;
            doneError = e;
            ++doneCount;
            events.push_back("done");
        };
        http.OnDocBegin = [this] { events.push_back("docbegin"); };
        http.OnDocEnd = [this] { events.push_back("docend"); };
        http.OnHeaderEnd = [this] { events.push_back("headerend"); };
        http.OnLocationChange = [this] { events.push_back("location " + http.CurrentLocation()); };
    }

    // Runs a GET of the path on the test server to its end.
    void Get(const std::string& path, DWORD timeoutMs = 15000) { GetUrl(Server().Url(path), timeoutMs); }
    void GetUrl(const std::string& url, DWORD timeoutMs = 15000) {
        done = false;
        http.RequestUrl = url;
        http.GetASync();
        ASSERT_TRUE(PumpUntil([this] { return done; }, timeoutMs)) << url;
        EXPECT_EQ(http.State(), THttpState::httpReady);
    }
    std::string Body() const {
        return std::string(reinterpret_cast<const char*>(body.Memory()), static_cast<size_t>(body.Size()));
    }
    // The request as the echo path sent it back.
    std::string EchoedRequest() {
        Get("/echo");
        return Body();
    }
};

} // namespace

TEST_F(HttpCliTest, RequestTextHasItsLinesInOrder) {
    http.Sender = "me@example.com";
    http.Reference = "http://ref/";
    http.NoCache = true;
    http.Cookie = "a=1";
    http.ModifiedSince = EncodeDateTime(2000, 1, 1, 12, 30, 5);
    http.ContentRangeBegin = "100";
    http.RequestUrl = Server().Url("/echo");
    std::string port = std::to_string(Server().port);
    http.RequestUrl = "http://joe:secret@127.0.0.1:" + port + "/echo";
    http.GetASync();
    ASSERT_TRUE(PumpUntil([this] { return done; }, 15000));
    EXPECT_EQ(Body(), "GET /echo HTTP/1.0\r\n"
                      "From: me@example.com\r\n"
                      "Accept: image/gif, image/x-xbitmap, image/jpeg, image/pjpeg, */*\r\n"
                      "Referer: http://ref/\r\n"
                      "User-Agent: Mozilla/3.0 (compatible)\r\n"
                      "Host: 127.0.0.1\r\n"
                      "Pragma: no-cache\r\n"
                      "If-Modified-Since: Sat, 01 Jan 2000 12:30:05 GMT\r\n"
                      "Authorization: Basic am9lOnNlY3JldA==\r\n"
                      "Cookie: a=1\r\n"
                      "Range: bytes=100-\r\n"
                      "\r\n");
    // The range goes out once.
    EXPECT_EQ(http.ContentRangeBegin, "");
    body.Clear();
    EXPECT_EQ(EchoedRequest().find("Range:"), std::string::npos);
}

TEST_F(HttpCliTest, EmptySettingsLeaveTheirLinesOutAndCommandsMayChangeLines) {
    http.Accept = "";
    http.Agent = "";
    http.OnCommand = [](std::string& line) {
        if (line.rfind("Host:", 0) == 0) line.clear();
        if (line.rfind("GET", 0) == 0) line += "";
    };
    std::string request = EchoedRequest();
    // The emptied line is left out whole: a blank line in the middle would end the header.
    EXPECT_EQ(request, "GET /echo HTTP/1.0\r\n\r\n");
}

TEST_F(HttpCliTest, PostSendsItsSourceAndHeadAsksForTheHeaderOnly) {
    kovalin::TMemoryStream source;
    std::string payload(20000, 'p');
    source.WriteBuffer(payload.data(), payload.size());
    http.PostSource = &source;
    int pieces = 0;
    bool began = false, ended = false;
    http.OnSendBegin = [&] { began = true; };
    http.OnSendData = [&](const char*, int n) { pieces += n > 0; };
    http.OnSendEnd = [&] { ended = true; };
    http.RequestUrl = Server().Url("/echo");
    http.PostASync();
    ASSERT_TRUE(PumpUntil([this] { return done; }, 15000));
    EXPECT_EQ(doneError, 0);
    EXPECT_EQ(Body().rfind("POST /echo HTTP/1.0\r\n", 0), 0u);
    EXPECT_EQ(Body().substr(Body().size() - payload.size()), payload);
    EXPECT_NE(Body().find("Content-Type: application/x-www-form-urlencoded\r\n"), std::string::npos);
    EXPECT_NE(Body().find("Content-Length: 20000\r\n"), std::string::npos);
    EXPECT_TRUE(began);
    EXPECT_GE(pieces, 3); // 20000 bytes in pieces of at most 8193
    EXPECT_TRUE(ended);

    body.Clear();
    done = false;
    http.RequestUrl = Server().Url("/image.jpg");
    http.HeadASync();
    ASSERT_TRUE(PumpUntil([this] { return done; }, 15000));
    EXPECT_EQ(doneError, 0);
    EXPECT_EQ(http.ResponseStatus(), 200);
    EXPECT_EQ(http.ResponseLength(), 40000);
    EXPECT_EQ(body.Size(), 0);
}

TEST_F(HttpCliTest, MisuseIsRefusedWithItsCode) {
    http.RequestUrl = Server().Url("/silent");
    http.GetASync();
    try {
        http.GetASync();
        FAIL() << "a second request was accepted";
    } catch (const EHttpException& e) {
        EXPECT_STREQ(e.what(), "HTTP component is busy");
        EXPECT_EQ(e.ErrorCode(), 1);
    }
    http.Abort();
    ASSERT_TRUE(PumpUntil([this] { return done; }, 5000));
    EXPECT_EQ(doneError, httperrAborted);
    try {
        http.PostASync();
        FAIL() << "a POST without a source was accepted";
    } catch (const EHttpException& e) {
        EXPECT_STREQ(e.what(), "HTTP component has nothing to post");
        EXPECT_EQ(e.ErrorCode(), 2);
    }
}

TEST_F(HttpCliTest, DocumentNameComesFromThePath) {
    Get("/");
    EXPECT_EQ(http.DocumentName(), "document.htm");
    Get("/nolength/10/");
    EXPECT_EQ(http.DocumentName(), "10");
    EXPECT_EQ(http.ResponseLength(), -1); // read until the server closed
    EXPECT_EQ(Body(), nettest::Pattern(10, 1));
    EXPECT_TRUE(http.BodyComplete());
    Get("/status/200/setup.exe");
    EXPECT_EQ(http.ResponseType(), "text/html");
    EXPECT_EQ(http.DocumentName(), "setup.htm");
}

TEST_F(HttpCliTest, ResponseWithoutHeaderIsTakenAsHtml) {
    Get("/bare-html");
    EXPECT_EQ(doneError, 0);
    EXPECT_EQ(http.ResponseType(), "text/html");
    EXPECT_EQ(Body(), "<HtMl>\r\n<body>no header</body>\n</html>\r\n");
    EXPECT_EQ(events, (std::vector<std::string>{"headerend", "docbegin", "docend", "done"}));
    body.Clear();
    Get("/bare-html/short"); // one line, and no line end before the server closes
    EXPECT_EQ(http.ResponseType(), "text/html");
    EXPECT_EQ(Body(), "<html><body>short</body></html>");
}

TEST_F(HttpCliTest, HeaderFieldsAreRead) {
    Get("/image.jpg");
    EXPECT_EQ(doneError, 0);
    EXPECT_EQ(http.ResponseStatus(), 200);
    EXPECT_EQ(http.ResponseReason(), "OK");
    EXPECT_EQ(http.ResponseType(), "image/jpeg");
    EXPECT_EQ(http.ResponseLength(), 40000);
    EXPECT_EQ(http.ReceivedBytes(), 40000);
    EXPECT_EQ(
        http.ResponseHeaderLines(),
        (std::vector<std::string>{"HTTP/1.0 200 OK", "Content-Type: IMAGE/JPEG", "Content-Length: 40000"}));
    EXPECT_EQ(Body(), nettest::Pattern(40000, 3));
}

TEST_F(HttpCliTest, CookiesRangesAndAuthenticationAreReported) {
    std::vector<std::string> cookies;
    http.OnCookie = [&](const std::string& value, bool& accept) {
        EXPECT_TRUE(accept);
        cookies.push_back(value);
    };
    Get("/fields");
    EXPECT_EQ(doneError, 0);
    EXPECT_EQ(cookies, (std::vector<std::string>{"a=1; path=/", "b=2"}));
    EXPECT_EQ(http.ContentRangeBegin, "100");
    EXPECT_EQ(http.ContentRangeEnd, "199");
    EXPECT_EQ(http.AcceptRanges(), "bytes");
    EXPECT_EQ(http.WWWAuthenticate(), std::vector<std::string>{"Basic realm=\"x\""});
    EXPECT_EQ(Body(), "abc");
}

TEST_F(HttpCliTest, ProxyGetsTheWholeAddress) {
    // The test server stands in for the proxy: it echoes what a proxy would be asked.
    http.Proxy = "127.0.0.1";
    http.ProxyPort = std::to_string(Server().port);
    http.ProxyUsername = "px";
    http.ProxyPassword = "pw";
    http.Accept = "";
    GetUrl("http://far.example:8080/echo");
    EXPECT_EQ(doneError, 0);
    EXPECT_EQ(Body(), "GET http://far.example:8080/echo HTTP/1.0\r\n"
                      "User-Agent: Mozilla/3.0 (compatible)\r\n"
                      "Host: far.example\r\n"
                      "Proxy-Authorization: Basic cHg6cHc=\r\n"
                      "\r\n");
    EXPECT_EQ(http.DocumentName(), "echo");
}

TEST_F(HttpCliTest, LongHeaderLineEndsTheRequest) {
    Get("/longline");
    EXPECT_EQ(doneError, httperrOverflow);
    EXPECT_EQ(http.ResponseReason(), "HTTP line too long");
    EXPECT_EQ(body.Size(), 0);
}

TEST_F(HttpCliTest, ManyHeaderLinesAreAllKept) {
    Get("/headers/100000", 60000);
    EXPECT_EQ(doneError, 0);
    EXPECT_EQ(http.ResponseHeaderLines().size(), 100002u);
    EXPECT_EQ(http.ResponseHeaderLines().back(), "X-Line-99999: 99999");
    EXPECT_EQ(Body(), "done");
}

TEST_F(HttpCliTest, RelocationsAreFollowedByPathAndByAddress) {
    Get("/hops/2");
    EXPECT_EQ(doneError, 0);
    EXPECT_EQ(doneCount, 1);
    EXPECT_EQ(Body(), nettest::Pattern(40000, 3)); // the relocation's own body is not kept
    EXPECT_EQ(http.ResponseType(), "image/jpeg");
    std::string port = std::to_string(Server().port);
    // /hops/2 moves to a whole address, /hops/1 by its path alone.
    EXPECT_EQ(http.CurrentLocation(), "http://127.0.0.1:" + port + "/hops/0");
    EXPECT_EQ(http.DocumentName(), "0");
    EXPECT_EQ(events, (std::vector<std::string>{"headerend", "location http://127.0.0.1:" + port + "/hops/1",
                                                "headerend", "location http://127.0.0.1:" + port + "/hops/0",
                                                "headerend", "docbegin", "docend", "done"}));
}

TEST_F(HttpCliTest, RelocationsStopAfterTwenty) {
    Get("/hops/20");
    EXPECT_EQ(doneError, 0);
    EXPECT_EQ(http.ResponseType(), "image/jpeg");
    Get("/hops/21");
    EXPECT_EQ(doneError, httperrTooManyRelocations);
    Get("/loop");
    EXPECT_EQ(doneError, httperrTooManyRelocations);
    EXPECT_EQ(doneCount, 3);
}

TEST_F(HttpCliTest, ErrorStatusEndsTheResponseAfterItsStatusLine) {
    for (const char* path : {"/status/404", "/status/500"}) {
        body.Clear();
        events.clear();
        Get(path);
        EXPECT_EQ(doneError, 0) << path;
        EXPECT_EQ(http.ResponseStatus(), std::atoi(path + 8));
        EXPECT_EQ(http.ResponseHeaderLines().size(), 1u);
        EXPECT_EQ(http.ResponseType(), "");
        EXPECT_EQ(body.Size(), 0);
        EXPECT_EQ(events, std::vector<std::string>{"done"});
    }
}

TEST_F(HttpCliTest, TransportFailuresReport404WithTheReason) {
    GetUrl("http://127.0.0.1:" + std::to_string(Server().closedPort) + "/");
    EXPECT_EQ(doneError, 10061);
    EXPECT_EQ(http.ResponseStatus(), 404);
    EXPECT_EQ(http.ResponseReason(), "Connection refused (Error #10061)");

    // A name the resolver rejects without asking anyone.
    GetUrl("http://no..such..host/");
    EXPECT_NE(doneError, 0);
    EXPECT_EQ(http.ResponseStatus(), 404);
    EXPECT_EQ(http.ResponseReason(), "can't resolve hostname to IP address");

    GetUrl("http:///nohost");
    EXPECT_EQ(doneError, 10022);
    EXPECT_EQ(http.ResponseStatus(), 404);
    EXPECT_EQ(doneCount, 3);
}

TEST_F(HttpCliTest, BrokenResponsesEndWithADefinedResult) {
    Get("/badlength");
    EXPECT_EQ(doneError, httperrBadHeader);
    EXPECT_EQ(body.Size(), 0);

    // Windows reports the reset (10054); Wine 8 passes it on as an orderly close. Either way
    // the body is known to be short of its announced length.
    Get("/reset/5000");
    EXPECT_TRUE(doneError == 10054 || doneError == 0) << doneError;
    EXPECT_FALSE(http.BodyComplete());
    EXPECT_EQ(Body(), nettest::Pattern(5000, 0));

    body.Clear();
    Get("/length/2000/1000");
    EXPECT_EQ(doneError, 0);
    EXPECT_FALSE(http.BodyComplete());
    EXPECT_EQ(Body(), nettest::Pattern(1000, 4));

    body.Clear();
    Get("/length/1000/3000");
    EXPECT_EQ(doneError, 0);
    EXPECT_TRUE(http.BodyComplete());
    EXPECT_EQ(Body(), nettest::Pattern(1000, 4)); // nothing past the announced length

    body.Clear();
    Get("/garbage");
    EXPECT_EQ(doneError, 0);
    EXPECT_EQ(http.ResponseStatus(), 0);
    EXPECT_EQ(http.ResponseType(), "");
    EXPECT_EQ(Body(), "body");

    body.Clear();
    Get("/drip-all/5");
    EXPECT_EQ(doneError, 0);
    EXPECT_EQ(http.ResponseType(), "text/plain");
    EXPECT_EQ(Body(), "hello");
}
