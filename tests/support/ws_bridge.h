#pragma once

#include <cstddef>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace vorn::testing {

// A WebSocket message as the bridge sends or received it.
struct WsMessage {
  enum class Kind { binary, text, close };
  Kind kind = Kind::binary;
  std::string data;
  int closeCode = 0;
  int frames = 1;  // the frames a received message came in

  static WsMessage binary(std::string data) { return {Kind::binary, std::move(data), 0, 1}; }
  static WsMessage text(std::string data) { return {Kind::text, std::move(data), 0, 1}; }
  static WsMessage close(int code) { return {Kind::close, "", code, 1}; }
};

struct TlsIdentity {
  std::string certificateFile;
  std::string keyFile;
};

struct WsBridgeOptions {
  std::string ticket = "test-ticket";  // the bearer token that opens the WebSocket; 401 otherwise
  int refuseStatus = 0;                // answer every upgrade request with this HTTP status
  bool neverAnswer = false;            // read the upgrade request and say nothing
  std::vector<WsMessage> opening;      // sent first once the WebSocket is open
  int sshdPort = 0;                    // forward to sshd; 0 keeps what arrives instead
  std::size_t pieceBytes = 0;          // cut sshd's data into messages of at most this size
  bool emptyMessages = false;          // send an empty binary message before each of sshd's
  int endCode = 1000;                  // close code once sshd ends the connection
  std::optional<TlsIdentity> tls;      // serve wss with this identity
};

// What the bridge saw of one connection.
struct WsBridgeConnection {
  std::string authorization;      // the upgrade request's Authorization header
  std::string host;               // its Host header
  // When not forwarding, read frame by frame as they came: the client's
  // close message last.
  std::vector<WsMessage> received;
};

// The exec gateway of the tests: a WebSocket server on 127.0.0.1 with a
// port the OS picked that checks the ticket and carries the bytes to an
// sshd, or misbehaves as told.
class WsBridge {
 public:
  explicit WsBridge(WsBridgeOptions options);
  ~WsBridge();
  WsBridge(const WsBridge&) = delete;
  WsBridge& operator=(const WsBridge&) = delete;

  int port() const;
  // ws://host:port/exec (wss with TLS).
  std::string url(const std::string& host = "127.0.0.1") const;
  std::vector<WsBridgeConnection> connections() const;
  // Waits, at most waitLimit, until the check holds; gives its last answer.
  bool waitFor(const std::function<bool(const std::vector<WsBridgeConnection>&)>& check) const;

  struct Impl;

 private:
  std::unique_ptr<Impl> impl_;
};

}  // namespace vorn::testing
