#pragma once

#include <chrono>
#include <cstddef>

#include "mcp/body_pace.h"

// What the tool server's HTTP endpoint allows each request, and all of them
// at once: its connections and the server both go by these.
namespace vorn::mcp {

// Each phase of a request has one deadline: the head must have arrived
// readHeader after the request's first byte, the whole request read after
// it, the reply written write after the head was read. A new connection
// waits readHeader for its first request to begin, a kept-alive one idle
// for its next; a shutdown gives open requests the last span. While its
// body is read, a request must keep the body's pace, or it is answered 408.
// The check of a bearer token takes at most `check` from when it was asked,
// its wait for a turn included, and a request waits no longer for it.
struct HttpTimeouts {
  std::chrono::milliseconds readHeader = std::chrono::seconds(10);
  std::chrono::milliseconds read = std::chrono::seconds(30);
  std::chrono::milliseconds check = std::chrono::seconds(10);
  std::chrono::milliseconds write = std::chrono::seconds(120);
  std::chrono::milliseconds idle = std::chrono::seconds(120);
  std::chrono::milliseconds shutdown = std::chrono::seconds(5);
  BodyPaceRule bodyPace;
};

// What the requests being read on all connections of a server hold at once
// past their allowances, bodies and large heads: 64 of the largest bodies.
inline constexpr size_t kRequestMemoryBytes = 256 << 20;
// The shares of the request memory kept beside those of the organisations
// whose bodies hold room (see RoomBudget): one alone holds a quarter of it
// unless as much stays free for others, and each more shrinks every share.
inline constexpr size_t kSpareBodyShares = 3;
// What a request's head may hold without room in the request memory; real
// heads are under 8 KiB. Past it a head takes room a step at a time, as it
// grows.
inline constexpr size_t kHeadAllowanceBytes = 16 << 10;
inline constexpr size_t kHeadStepBytes = 64 << 10;
// A body up to this size is read without room in the request memory, so
// that the small requests most are never wait behind large ones. A larger
// one is read only for a bearer token the platform accepts.
inline constexpr size_t kSmallBodyBytes = 64 << 10;
// The connections a server holds at once. At the cap it closes one to take
// in a new one it has accepted (see connectionToClose); while each has a
// request in flight, that one waits, and others wait in the listen queue.
// Without room in the request memory each holds at most its head allowance,
// a small body, a read buffer of two reads and its own state, under
// 128 KiB, so 2048 of them hold under 256 MiB beside the request memory's
// 256. Each costs one descriptor, its socket, whatever it waits for.
inline constexpr size_t kMaxConnections = 2048;

// Tool calls wait on the platform, each at most until its reply's deadline.
inline constexpr size_t kMaxToolCalls = 256;
// So do the checks of bearer tokens, one for each token at a time; they have
// threads of their own, so that callers with tokens the platform refuses
// cannot take those of tool calls. Checks past these wait for a turn.
inline constexpr size_t kMaxBearerChecks = 64;
// Look-ups of who pays for a scoped token's bodies, a listing of projects
// each: no request waits for one, so a few at once will do.
inline constexpr size_t kMaxOwnerLookups = 8;

}  // namespace vorn::mcp
