/*
 * Splits URLs with curl's own parser, so they are understood here as they are when a request is
 * sent. originOf builds on parseUrl, narrows the schemes to http and https and fills in the port,
 * which makes two origins comparable with ==.
 */
#include "http/url.h"

#include <memory>

#include <curl/curl.h>
#include <fmt/format.h>

#include "base/error.h"
#include "base/text.h"
#include "http/curl_library.h"

namespace vorn::http {

namespace {

struct UrlDeleter {
  void operator()(CURLU* url) const { curl().url_cleanup(url); }
};

// curl allocates the text, so it is copied and released with curl's free. A part the URL lacks
// comes back as an error code and becomes "".
std::string part(CURLU* url, CURLUPart which, unsigned flags) {
  char* value = nullptr;
  if (curl().url_get(url, which, &value, flags) != CURLUE_OK || value == nullptr) return "";
  std::string text = value;
  curl().free(value);
  return text;
}

}  // namespace

UrlParts parseUrl(std::string_view url, bool decode) {
  std::unique_ptr<CURLU, UrlDeleter> handle(curl().url());
  if (!handle) throw Error("out of memory parsing a URL");
  std::string text(url);
  CURLUcode code = curl().url_set(handle.get(), CURLUPART_URL, text.c_str(), CURLU_NON_SUPPORT_SCHEME | CURLU_PATH_AS_IS);
  if (code != CURLUE_OK) throw curlError(curl().url_strerror(code));
  // Decoding follows the split, so an escaped %2F or %40 cannot move a boundary between parts.
  unsigned flags = decode ? CURLU_URLDECODE : 0;
  return {text::toLowerAscii(part(handle.get(), CURLUPART_SCHEME, 0)), part(handle.get(), CURLUPART_USER, flags),
          part(handle.get(), CURLUPART_PASSWORD, flags),          part(handle.get(), CURLUPART_HOST, flags),
          part(handle.get(), CURLUPART_PORT, 0),                  part(handle.get(), CURLUPART_PATH, flags),
          part(handle.get(), CURLUPART_QUERY, flags)};
}

Origin originOf(std::string_view url) {
  UrlParts parts;
  try {
    parts = parseUrl(url);
  } catch (const Error& e) {
    throw Error(fmt::format("parse {}: {}", text::quoted(url), e.message()));
  }
  if (parts.scheme != "http" && parts.scheme != "https") {
    throw Error(fmt::format("unsupported protocol scheme {}", text::quoted(parts.scheme)));
  }
  std::string port = parts.port.empty() ? (parts.scheme == "https" ? "443" : "80") : parts.port;
  return {parts.scheme, parts.host, port};
}

}  // namespace vorn::http
