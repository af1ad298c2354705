#include "exec/gateway_url.h"

#include <curl/curl.h>

#include <memory>

#include "base/error.h"

namespace vorn::exec {

namespace {

struct UrlDeleter {
  void operator()(CURLU* url) const { curl_url_cleanup(url); }
};

std::string part(CURLU* url, CURLUPart which, unsigned int flags = 0) {
  char* value = nullptr;
  if (curl_url_get(url, which, &value, flags) != CURLUE_OK || value == nullptr) return "";
  std::string text = value;
  curl_free(value);
  return text;
}

}  // namespace

std::string GatewayUrl::bareHost() const {
  if (host.size() >= 2 && host.front() == '[' && host.back() == ']') return host.substr(1, host.size() - 2);
  return host;
}

std::string GatewayUrl::authority() const { return explicitPort ? host + ":" + port : host; }

GatewayUrl parseGatewayUrl(const std::string& text) {
  std::unique_ptr<CURLU, UrlDeleter> url(curl_url());
  if (!url) throw Error("parse gateway url: out of memory");
  CURLUcode rc = curl_url_set(url.get(), CURLUPART_URL, text.c_str(), CURLU_NON_SUPPORT_SCHEME | CURLU_PATH_AS_IS);
  if (rc != CURLUE_OK) throw Error(std::string("parse gateway url: ") + curl_url_strerror(rc));
  GatewayUrl parsed;
  parsed.scheme = part(url.get(), CURLUPART_SCHEME);
  parsed.host = part(url.get(), CURLUPART_HOST);
  parsed.port = part(url.get(), CURLUPART_PORT);
  parsed.explicitPort = !parsed.port.empty();
  if (!parsed.explicitPort) parsed.port = parsed.scheme == "wss" ? "443" : "80";
  parsed.target = part(url.get(), CURLUPART_PATH);
  if (parsed.target.empty()) parsed.target = "/";
  std::string query = part(url.get(), CURLUPART_QUERY);
  if (!query.empty()) parsed.target += "?" + query;
  return parsed;
}

}  // namespace vorn::exec
