#pragma once

#include <string>
#include <string_view>

namespace vorn::http {

// Where a URL points: its scheme, host and port (the scheme's default when
// the URL names none).
struct Origin {
  std::string scheme;
  std::string host;
  std::string port;

  bool operator==(const Origin&) const = default;
};

// The parts of an absolute URL; parts it does not have are empty, and so is
// a port it does not name.
struct UrlParts {
  std::string scheme;  // lower case
  std::string user;
  std::string password;
  std::string host;    // an IPv6 address keeps its brackets
  std::string port;
  std::string path;
  std::string query;
};

// Any scheme is accepted; with decode, %-escapes in the parts are decoded.
// Throws an Error with the parser's description of what is wrong.
UrlParts parseUrl(std::string_view url, bool decode = false);

// Throws an Error with curl's description when the text is no absolute URL,
// and "unsupported protocol scheme %q" for schemes other than http and https.
Origin originOf(std::string_view url);

}  // namespace vorn::http
