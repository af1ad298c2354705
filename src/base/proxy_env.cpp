/*
 * Picks the proxy for a request from environment variables read through a lookup the caller passes
 * in. The host is first brought to one normal form, which the later comparisons rely on. Loopback
 * hosts and those on the exclusion list get an empty result, meaning no proxy; for others the
 * scheme's own variable comes before the general one. Exclusion entries are compared as address
 * prefixes when the host is an address, else as domain names.
 */
#include "base/proxy_env.h"

#include <arpa/inet.h>
#include <array>
#include <charconv>
#include <cstdlib>
#include <cstring>
#include <optional>

#include "base/text.h"

namespace vorn::proxy {

namespace {

// An IPv4 or IPv6 address in network order; IPv4 uses the first 4 bytes.
struct Address {
  int family = 0;
  std::array<unsigned char, 16> bytes{};
  int bits() const { return family == AF_INET ? 32 : 128; }
};

// Tries IPv4, then IPv6. inet_pton wants all four decimal parts, so a short form such as "127.1"
// is no address here and is treated as a name.
std::optional<Address> parseAddress(const std::string& text) {
  Address address;
  if (::inet_pton(AF_INET, text.c_str(), address.bytes.data()) == 1) {
    address.family = AF_INET;
    return address;
  }
  if (::inet_pton(AF_INET6, text.c_str(), address.bytes.data()) == 1) {
    address.family = AF_INET6;
    return address;
  }
  return std::nullopt;
}

// Compares whole bytes first, then the leading bits of the next one. The caller keeps bits between
// 0 and the address length.
bool samePrefix(const Address& a, const Address& b, int bits) {
  for (int i = 0; i < bits / 8; ++i) {
    if (a.bytes[i] != b.bytes[i]) return false;
  }
  int rest = bits % 8;
  // Also keeps a full 128-bit prefix from reading bytes[16], past the end.
  if (rest == 0) return true;
  // For a /20 prefix, rest is 4 and the mask 0xF0, so only the upper half of the third byte
  // counts.
  auto mask = static_cast<unsigned char>(0xFF << (8 - rest));
  return (a.bytes[bits / 8] & mask) == (b.bytes[bits / 8] & mask);
}

// "addr" or "addr/bits" against an address.
bool addressEntryMatches(const std::string& entry, const Address& host) {
  std::string addressText = entry;
  std::optional<int> bits;
  if (auto slash = entry.find('/'); slash != std::string::npos) {
    addressText = entry.substr(0, slash);
    int value = 0;
    auto digits = std::string_view(entry).substr(slash + 1);
    auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), value);
    if (error != std::errc() || end != digits.data() + digits.size()) return false;
    bits = value;
  }
  auto network = parseAddress(addressText);
  if (!network || network->family != host.family) return false;
  // Without a slash all bits must agree. from_chars accepts a minus sign, hence the check below
  // zero.
  int prefix = bits.value_or(host.bits());
  if (prefix < 0 || prefix > host.bits()) return false;
  return samePrefix(*network, host, prefix);
}

bool nameEntryMatches(std::string_view entry, std::string_view host) {
  // With the dot gone, ".example.com" also matches example.com itself.
  if (entry.starts_with(".")) entry.remove_prefix(1);
  if (entry.empty()) return false;
  if (host == entry) return true;
  // The suffix must start at a label: "example.com" matches api.example.com but not myexample.com.
  return host.size() > entry.size() && host.ends_with(entry) && host[host.size() - entry.size() - 1] == '.';
}

// The host in lower case, without IPv6 brackets and a trailing dot.
std::string normalHost(std::string_view host) {
  if (host.size() >= 2 && host.front() == '[' && host.back() == ']') host = host.substr(1, host.size() - 2);
  if (host.ends_with(".")) host.remove_suffix(1);
  return text::toLowerAscii(host);
}

bool isLoopback(const std::string& host) {
  if (host == "localhost" || host.ends_with(".localhost")) return true;
  auto address = parseAddress(host);
  if (!address) return false;
  if (address->family == AF_INET) return address->bytes[0] == 127;
  static const Address ipv6Loopback = *parseAddress("::1");
  return address->bytes == ipv6Loopback.bytes;
}

// An empty variable counts as unset, so the search goes on to the next name.
const char* firstSet(const EnvLookup& env, std::initializer_list<const char*> names) {
  for (const char* name : names) {
    const char* value = env(name);
    if (value != nullptr && *value != '\0') return value;
  }
  return nullptr;
}

}  // namespace

bool excludedByNoProxy(std::string_view noProxy, std::string_view host) {
  std::string trimmed = text::trimSpace(noProxy);
  // Only a lone star excludes every host; inside a list it is compared like any other entry.
  if (trimmed == "*") return true;
  std::string name = normalHost(host);
  auto address = parseAddress(name);
  for (const std::string& part : text::split(trimmed, ",")) {
    std::string entry = text::toLowerAscii(text::trimSpace(part));
    if (entry.empty()) continue;
    if (entry.size() >= 2 && entry.front() == '[') {
      // Drops the brackets but keeps a prefix length after them: "[fd00::]/8" becomes "fd00::/8".
      auto close = entry.find(']');
      if (close != std::string::npos) entry = entry.substr(1, close - 1) + entry.substr(close + 1);
    }
    bool matches = address ? addressEntryMatches(entry, *address) : nameEntryMatches(entry, name);
    if (matches) return true;
  }
  return false;
}

std::string proxyFor(std::string_view scheme, std::string_view host, const EnvLookup& env) {
  std::string name = normalHost(host);
  // Comes before the exclusion list, so loopback needs no entry there.
  if (isLoopback(name)) return "";
  if (const char* noProxy = firstSet(env, {"no_proxy", "NO_PROXY"}); noProxy && excludedByNoProxy(noProxy, name)) {
    return "";
  }
  const char* proxy = nullptr;
  if (scheme == "https") {
    proxy = firstSet(env, {"https_proxy", "HTTPS_PROXY"});
  } else if (scheme == "http") {
    // Upper-case HTTP_PROXY is left out because under CGI that name carries a request's Proxy
    // header.
    proxy = firstSet(env, {"http_proxy"});
  }
  // Reached by other schemes too, and by http and https when their own variable is unset or empty.
  if (proxy == nullptr) proxy = firstSet(env, {"all_proxy", "ALL_PROXY"});
  return proxy != nullptr ? std::string(proxy) : "";
}

}  // namespace vorn::proxy
