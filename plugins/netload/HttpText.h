// The text forms the HTTP client reads and writes: addresses taken apart and rebuilt, the
// basic-authorisation encoding, request dates and the document name of a path.
#pragma once

#include <string>

namespace netload {

struct TUrlParts {
    std::string proto, user, pass, host, port, path;
};

// Takes "scheme://user:password@host:port/path" apart; every part but the host is optional.
// A string starting with "/" is a path only, "http:" followed by anything but "/" is a path after
// the scheme, and "mailto:" is a scheme of its own. Missing parts come back empty; see
// WithDefaults.
TUrlParts ParseURL(const std::string& url);
// Fills in scheme "http", port "80" and path "/" where they are missing.
TUrlParts WithDefaults(TUrlParts parts);
// scheme "://" host [":" port] path; the port only when one is given.
std::string BuildURL(const std::string& proto, const std::string& host, const std::string& port,
                     const std::string& path);

// Standard Base64 with "=" padding.
std::string EncodeBase64(const std::string& bytes);

// A date-time as a day count since 30 December 1899 with the time of day as the fraction.
using TDateTime = double;
TDateTime EncodeDateTime(int year, int month, int day, int hour, int minute, int second);
// "Sat, 01 Jan 2000 12:30:05" (the caller appends the zone).
std::string FormatRequestDate(TDateTime when);

// The last segment of a request path (a trailing "/" dropped first), cut at the first "?";
// "document.htm" for an empty or root path.
std::string DocumentNameOf(const std::string& path);

std::string LowerCase(std::string s);

} // namespace netload
