/*
 * Drives RequestParser directly with byte strings, without a socket. The tests keep the contract a
 * connection relies on: putHead and putBody tell how many bytes they took, the caller keeps the
 * rest and offers it again with what comes next, and need_more is no failure. One test trickles a
 * head, one tries version numbers, and one asks how much a partly received request still needs.
 */
#include "mcp/http_request_parser.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include <boost/beast/http/error.hpp>

namespace vorn::mcp {
namespace {

namespace http = boost::beast::http;

// Feeds the head a byte at a time, as a trickling client sends it, taking
// what the parser takes each time; gives the most bytes ever left over.
size_t feedByteByByte(RequestParser& parser, const std::string& head) {
  std::string pending;
  size_t mostLeft = 0;
  for (char c : head) {
    pending += c;
    RequestParser::error_code ec;
    // The whole of pending is offered again each time, not just the new byte, since the parser
    // keeps nothing of what it did not take.
    size_t used = parser.putHead(boost::asio::buffer(pending), ec);
    EXPECT_TRUE(!ec || ec == http::error::need_more) << ec.message();
    pending.erase(0, used);
    mostLeft = std::max(mostLeft, pending.size());
  }
  EXPECT_TRUE(parser.is_header_done());
  return mostLeft;
}

TEST(RequestParser, TakesEachFieldOfATricklingHeadOnceItsLineHasEnded) {
  const std::string longValue(3000, 'v');
  const std::string head =
      "POST /mcp HTTP/1.1\r\nHost: x\r\nX-Long: " + longValue + "\r\nX-Folded: a\r\n b\r\nX-Last: z\r\n\r\n";
  RequestParser parser(1 << 20, 1 << 20);
  size_t mostLeft = feedByteByByte(parser, head);
  // Past name and value, the 3 allows for CR LF and one byte of the next line: that byte tells
  // whether the value goes on in a folded line.
  EXPECT_LE(mostLeft, std::string("X-Long: ").size() + longValue.size() + 3)
      << "no more than the longest line is held unparsed";
  EXPECT_EQ(parser.head().method, "POST");
  EXPECT_EQ(parser.head().target, "/mcp");
  EXPECT_EQ(parser.head().headers,
            (Headers{{"Host", "x"}, {"X-Long", longValue}, {"X-Folded", "a b"}, {"X-Last", "z"}}));
}

TEST(RequestParser, TakesHttp1VersionsAndServesLaterMinorOnesAsHttp11) {
  struct Case {
    const char* version;
    unsigned parsed;  // 0: refused as a bad version
  } cases[] = {
      {"HTTP/1.0", 10}, {"HTTP/1.1", 11}, {"HTTP/1.2", 11}, {"HTTP/1.9", 11},
      {"HTTP/2.0", 0},  {"HTTP/0.9", 0},  {"HTTP/1.10", 0}, {"HTTP/1.x", 0},
      {"HTTP/1", 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.version);
    // The target holds a version of its own, so that only the one at the end of the request line
    // may be read or replaced.
    const std::string head = std::string("GET /mcp?v=HTTP/1.2 ") + c.version + "\r\nHost: x\r\nX-A: b\r\n\r\n";
    RequestParser parser(1 << 20, 1 << 20);
    RequestParser::error_code ec;
    size_t used = parser.putHead(boost::asio::buffer(head), ec);
    if (c.parsed == 0) {
      EXPECT_EQ(ec, http::error::bad_version);
      continue;
    }
    EXPECT_FALSE(ec) << ec.message();
    EXPECT_EQ(used, head.size());
    EXPECT_EQ(parser.version(), c.parsed);
    // Without a Connection field HTTP/1.0 closes after the reply and HTTP/1.1 keeps the
    // connection.
    EXPECT_EQ(parser.keep_alive(), c.parsed == 11) << "by the rules of the version it is served as";
    EXPECT_EQ(parser.head().target, "/mcp?v=HTTP/1.2");
    EXPECT_EQ(parser.head().headers, (Headers{{"Host", "x"}, {"X-A", "b"}}));
  }
}

// A waiting request that has been sent whole is answered, also when its
// peer has closed its side: what it still needs is judged by what came.
TEST(RequestParser, TellsWhatARequestStillNeedsPastWhatCame) {
  const std::string chunked = "POST /mcp HTTP/1.1\r\nHost: x\r\nTransfer-Encoding: chunked\r\n\r\n";
  const std::string twenty(20, 'x'), ten(10, 'y'), five(5, 'z');
  struct Case {
    const char* name;
    std::string head;
    std::string body;  // as much as came
    // The fewest bytes that could still complete the request, or 1 where no more can be told; 0
    // also when no further byte could mend it. Chunk sizes are hexadecimal, so "14" means 20: with
    // 14 data bytes in, 6 are left, then 2 for their CR LF and 5 for the last chunk with its empty
    // trailer.
    uint64_t needed;
  } cases[] = {
      {"a head not yet whole", "POST /mcp HTTP/1.1\r\nHost: x\r\n", "", 1},
      {"a body of a length, part of it in", "POST /mcp HTTP/1.1\r\nContent-Length: 30\r\n\r\n", twenty, 10},
      {"a body of a length, all in", "POST /mcp HTTP/1.1\r\nContent-Length: 20\r\n\r\n", twenty, 0},
      {"a chunk whole, then the last one", chunked, "14\r\n" + twenty + "\r\n0\r\n\r\n", 0},
      {"a chunk with an extension and chunks after it", chunked,
       "14;a=b\r\n" + twenty + "\r\n5\r\n" + five + "\r\n0\r\n\r\n", 0},
      {"a chunk ending at the allowance, then more", chunked,
       "a\r\n" + ten + "\r\n5\r\n" + five + "\r\n0\r\n\r\n", 0},
      {"the last chunk with a trailer", chunked, "14\r\n" + twenty + "\r\n0\r\nX-T: v\r\n\r\n", 0},
      {"the trailer not yet ended", chunked, "14\r\n" + twenty + "\r\n0\r\nX-T: v\r\n", 1},
      {"no last chunk yet", chunked, "14\r\n" + twenty + "\r\n", 1},
      {"a chunk's data not all in", chunked, "14\r\n" + twenty.substr(0, 14), 6 + 2 + 5},
      {"a later chunk's size cut off", chunked, "14\r\n" + twenty + "\r\n1", 1},
      {"a chunk's size that is none", chunked, "14\r\n" + twenty + "\r\nzz\r\n", 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    RequestParser parser(1 << 20, 1 << 20);
    RequestParser::error_code ec;
    std::string sent = c.head + c.body;
    size_t used = parser.putHead(boost::asio::buffer(sent), ec);
    if (parser.is_header_done()) {
      // As a connection does while it waits: no more of the body than a
      // small allowance taken.
      parser.eager(true);
      // At most 10 body bytes are taken here, and the rest stays in sent. Of 30 declared with 20
      // in, 10 are parsed and 10 lie unread, so stillToCome must count those unread ones to arrive
      // at 10.
      used += parser.putBody(boost::asio::buffer(sent.substr(used)), ec, 10);
      EXPECT_TRUE(!ec || ec == http::error::need_more) << ec.message();
    }
    EXPECT_EQ(parser.stillToCome(std::string_view(sent).substr(used)), c.needed);
  }
}

}  // namespace
}  // namespace vorn::mcp
