/*
 * Follows a host's chain of CNAME records by asking for one record at a time and parsing the raw
 * DNS answer itself. canonicalName keeps one resolver state for the whole chain; queryCNAME sends
 * each question through it and sorts the result into a target, no record or no such name. A target
 * becomes the next name to ask for, the other two end the chain, and failures, loops and chains
 * that are too long throw.
 */
#include "cmd/domains/cname_lookup.h"

#include <algorithm>
#include <set>

#include <arpa/inet.h>
#include <arpa/nameser.h>
#include <netdb.h>
#include <netinet/in.h>
#include <resolv.h>

#include <fmt/format.h>

#include "base/error.h"
#include "base/text.h"

namespace vorn::cmd {

namespace {

// A resolver state of our own for one look-up: res_nquery on it leaves the
// process-wide state of res_query alone, so look-ups on other threads and
// their settings do not mix.
class ResolverState {
 public:
  explicit ResolverState(const ResolverSettings& settings) {
    if (::res_ninit(&state_) != 0) throw Error("lookup: the resolver configuration cannot be read");
    // These settings must follow res_ninit, which fills the state from the system's configuration
    // and would overwrite them.
    state_.retrans = static_cast<int>(settings.timeout.count());
    state_.retry = settings.attempts;
    if (!settings.servers.empty()) useServers(settings.servers);
  }
  ~ResolverState() { ::res_nclose(&state_); }
  ResolverState(const ResolverState&) = delete;
  ResolverState& operator=(const ResolverState&) = delete;

  res_state get() { return &state_; }

 private:
  void useServers(const std::vector<NameServer>& servers) {
    // The state has room for MAXNS servers; further ones in the settings are ignored.
    size_t count = std::min<size_t>(servers.size(), MAXNS);
    for (size_t i = 0; i < count; ++i) {
      sockaddr_in address{};
      address.sin_family = AF_INET;
      address.sin_port = htons(servers[i].port);
      // A throw from here leaves the constructor unfinished, so the destructor will not run and
      // the state has to be closed by hand first.
      if (::inet_pton(AF_INET, servers[i].address.c_str(), &address.sin_addr) != 1) {
        ::res_nclose(&state_);
        throw Error(fmt::format("lookup: {} is no IPv4 address", servers[i].address));
      }
      state_.nsaddr_list[i] = address;
    }
    state_.nscount = static_cast<int>(count);
  }

  struct __res_state state_ {};
};

struct CNAMEAnswer {
  enum class Kind { target, noRecord, noSuchName };
  Kind kind;
  std::string target;
};

uint16_t read16(const unsigned char* p) { return static_cast<uint16_t>((p[0] << 8) | p[1]); }

Error malformed(std::string_view name) { return Error(fmt::format("lookup {}: malformed answer", name)); }

// The CNAME record of name in the answer section of message, if any.
CNAMEAnswer cnameIn(const unsigned char* message, const unsigned char* end, const std::string& name) {
  // Lengths and counts in the message come from the network, so each one is checked against end
  // before p moves past it or the bytes are read.
  if (end - message < HFIXEDSZ) throw malformed(name);
  int questions = read16(message + 4);
  int answers = read16(message + 6);
  const unsigned char* p = message + HFIXEDSZ;
  // The question section comes before the answers and its names vary in length, so it has to be
  // walked to find where the answers start.
  for (int i = 0; i < questions; ++i) {
    int length = ::dn_skipname(p, end);
    if (length < 0 || end - p < length + QFIXEDSZ) throw malformed(name);
    p += length + QFIXEDSZ;
  }
  char text[NS_MAXDNAME];
  for (int i = 0; i < answers; ++i) {
    // Names may be compressed into pointers to earlier parts of the message, which is why
    // dn_expand gets its start as well as p. The length it returns is what the name takes up at p,
    // not the length of the text.
    int length = ::dn_expand(message, end, p, text, sizeof text);
    if (length < 0 || end - p < length + RRFIXEDSZ) throw malformed(name);
    p += length;
    // Behind the owner name lie type, class, a four-byte TTL and the data length, at offsets 0, 2,
    // 4 and 8. DNS names ignore case, so both sides are lowered.
    bool wanted = read16(p) == ns_t_cname && read16(p + 2) == ns_c_in &&
                  text::toLowerAscii(text) == text::toLowerAscii(name);
    int dataLength = read16(p + 8);
    p += RRFIXEDSZ;
    if (end - p < dataLength) throw malformed(name);
    if (wanted) {
      if (::dn_expand(message, end, p, text, sizeof text) < 0) throw malformed(name);
      return {CNAMEAnswer::Kind::target, text};
    }
    p += dataLength;
  }
  return {CNAMEAnswer::Kind::noRecord, ""};
}

CNAMEAnswer queryCNAME(ResolverState& resolver, const std::string& name) {
  std::vector<unsigned char> answer(NS_MAXMSG);
  int length = ::res_nquery(resolver.get(), name.c_str(), ns_c_in, ns_t_cname, answer.data(),
                            static_cast<int>(answer.size()));
  if (length < 0) {
    // Only the first two cases are answers about the name; the others mean that nothing was
    // learned, so they throw and do not end the chain.
    switch (resolver.get()->res_h_errno) {
      case HOST_NOT_FOUND:
        return {CNAMEAnswer::Kind::noSuchName, ""};
      case NO_DATA:
        return {CNAMEAnswer::Kind::noRecord, ""};
      case TRY_AGAIN:
        throw Error(fmt::format("lookup {}: the name server failed or did not answer", name));
      default:
        throw Error(fmt::format("lookup {}: no usable answer from the name server", name));
    }
  }
  // A truncated answer reports the length it would have had.
  length = std::min(length, static_cast<int>(answer.size()));
  return cnameIn(answer.data(), answer.data() + length, name);
}

}  // namespace

std::string canonicalName(const Context& ctx, std::string_view host, const ResolverSettings& settings) {
  ResolverState resolver(settings);
  std::string name(host);
  // dn_expand yields names without a final dot, so the name must lose its own to match in cnameIn
  // and in seen. The dot is put back on return.
  if (name.ends_with(".")) name.pop_back();
  std::set<std::string> seen = {text::toLowerAscii(name)};
  for (int hops = 0;; ++hops) {
    // The context is looked at between queries only; a query under way lasts until it is answered
    // or its own timeout and attempts run out.
    if (ctx.done()) throw contextError(ctx);
    CNAMEAnswer answer = queryCNAME(resolver, name);
    switch (answer.kind) {
      case CNAMEAnswer::Kind::noSuchName:
        // A CNAME may point at a name that does not exist (yet): it is
        // still where the chain ends.
        if (hops == 0) throw Error(fmt::format("lookup {}: no such host", name));
        return name + ".";
      case CNAMEAnswer::Kind::noRecord:
        return name + ".";
      case CNAMEAnswer::Kind::target:
        break;
    }
    // hops counts the records followed so far. With a limit of 8, the eighth target is still
    // followed at hops 7, and a ninth one found at hops 8 throws.
    if (hops == kMaxCNAMEHops) {
      throw Error(fmt::format("lookup {}: more than {} CNAME records in a row", host, kMaxCNAMEHops));
    }
    if (!seen.insert(text::toLowerAscii(answer.target)).second) {
      throw Error(fmt::format("lookup {}: the CNAME records loop at {}", host, answer.target));
    }
    name = answer.target;
  }
}

std::function<std::string(const Context&, const std::string&)> lookupCNAME =
    [](const Context& ctx, const std::string& host) { return canonicalName(ctx, host); };

}  // namespace vorn::cmd
