/*
 * Judges a request by the text of its head: skips line ends before the request line, cuts the path
 * out of the target and turns a bad version, field count or transfer coding into a reply ready to
 * send. The functions share no state, so the caller picks their order. The checks of fields and
 * codings return nothing to let a request pass, while badVersionRefusal has a reply for every
 * input. Field names are compared in lower case.
 */
#include "mcp/http_framing.h"

#include <algorithm>
#include <string>
#include <vector>

#include <fmt/format.h>

#include "base/text.h"

namespace vorn::mcp {

namespace {

bool isFieldSpace(char c) { return c == ' ' || c == '\t'; }

// The codings of every Transfer-Encoding field in order, in lower case,
// empty list elements dropped; nothing when there is no such field.
std::optional<std::vector<std::string>> transferCodings(const HttpRequest& head) {
  std::optional<std::vector<std::string>> codings;
  for (const auto& [name, value] : head.headers) {
    if (text::toLowerAscii(name) != "transfer-encoding") continue;
    // Made at the first such field, even one with an empty value, so that transferCodingRefusal
    // can tell an empty list, which it refuses, from no field at all.
    if (!codings) codings.emplace();
    // For "gzip, chunked", 13 bytes, the elements end at 4 and 13; begin then becomes 14 and the
    // loop stops. An empty value gets one pass, which adds nothing.
    for (size_t begin = 0; begin <= value.size();) {
      size_t end = std::min(value.find(',', begin), value.size());
      std::string_view element = std::string_view(value).substr(begin, end - begin);
      while (!element.empty() && isFieldSpace(element.front())) element.remove_prefix(1);
      while (!element.empty() && isFieldSpace(element.back())) element.remove_suffix(1);
      if (!element.empty()) codings->push_back(text::toLowerAscii(element));
      begin = end + 1;
    }
  }
  return codings;
}

// Only the text is lowered, so the prefix must come in lower case.
bool startsWithNoCase(std::string_view text, std::string_view prefix) {
  return text.size() >= prefix.size() && text::toLowerAscii(text.substr(0, prefix.size())) == prefix;
}

size_t fieldCount(const HttpRequest& head, std::string_view lowerName) {
  return static_cast<size_t>(std::count_if(head.headers.begin(), head.headers.end(),
                                           [&](const auto& field) { return text::toLowerAscii(field.first) == lowerName; }));
}

}  // namespace

size_t emptyLinesAtStart(std::string_view bytes) {
  size_t at = 0;
  for (;;) {
    std::string_view rest = bytes.substr(at);
    // A carriage return whose line feed has not arrived is not counted: "\r\n\nPOST" gives 3,
    // "\r\n\r" gives 2.
    size_t lineEnd = rest.starts_with('\n') ? 1 : rest.starts_with("\r\n") ? 2 : 0;
    if (lineEnd == 0) return at;
    at += lineEnd;
  }
}

HttpReply badVersionRefusal(std::string_view unparsed) {
  std::string_view line = unparsed.substr(0, unparsed.find("\r\n"));
  size_t space = line.rfind(' ');
  std::string_view version = space == std::string_view::npos ? std::string_view() : line.substr(space + 1);
  // The size is tested first, which keeps the indexes below in range. "HTTP/2.0" goes on to the
  // 505; "HTTP/2" is too short and gets 400, as does any version of major 1.
  bool wellFormed = version.size() == 8 && version.starts_with("HTTP/") && text::isAsciiDigit(version[5]) &&
                    version[6] == '.' && text::isAsciiDigit(version[7]);
  if (!wellFormed || version[5] == '1') return plainReply(400, "400 Bad Request");
  return plainReply(505, fmt::format("{} is not supported: send the request in HTTP/1.1", version));
}

std::optional<HttpReply> fieldCountRefusal(const HttpRequest& head, unsigned version) {
  if (version >= 11 && fieldCount(head, "host") == 0) {
    return plainReply(400, "the request has no Host field: HTTP/1.1 requires one");
  }
  for (std::string_view name : {"Host", "Authorization", "Origin"}) {
    size_t count = fieldCount(head, text::toLowerAscii(name));
    if (count > 1) return plainReply(400, fmt::format("the request has {} {} fields: send one", count, name));
  }
  return std::nullopt;
}

std::string_view targetPath(std::string_view target) {
  target = target.substr(0, target.find('?'));
  if (target.starts_with('/')) return target;
  for (std::string_view scheme : {"http://", "https://"}) {
    if (!startsWithNoCase(target, scheme)) continue;
    auto path = target.find('/', scheme.size());
    return path == std::string_view::npos ? std::string_view() : target.substr(path);
  }
  return {};
}

std::optional<HttpReply> transferCodingRefusal(const HttpRequest& head, bool framedAsChunked) {
  auto codings = transferCodings(head);
  if (!codings) return std::nullopt;
  // The test for an empty list must stay ahead of back(). "chunked, gzip" is refused here with
  // 400, while "gzip, chunked" passes, if framed as chunked, and gets the 501 below.
  if (codings->empty() || codings->back() != "chunked" || !framedAsChunked) {
    return plainReply(400, "the body's length cannot be known: the last transfer coding must be chunked");
  }
  if (codings->size() > 1) {
    return plainReply(501, "transfer codings other than chunked are not supported: send the body without them");
  }
  return std::nullopt;
}

}  // namespace vorn::mcp
