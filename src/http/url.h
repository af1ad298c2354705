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

// Throws an Error with curl's description when the text is no absolute URL,
// and "unsupported protocol scheme %q" for schemes other than http and https.
Origin originOf(std::string_view url);

}  // namespace vorn::http
