#pragma once

// One SSH session channel on a connection and the loop that serves it until
// the remote command ends; the common part of run and console.

#include <libssh/callbacks.h>
#include <libssh/libssh.h>

#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "base/context.h"
#include "base/error.h"
#include "exec/remote.h"
#include "exec/ssh_client.h"
#include "exec/terminal.h"

namespace vorn::exec {

// The exit status for a signal name of an exit-signal report: 128 plus the
// signal's number, 255 for a name that is not known.
int signalExitCode(std::string_view name);

class RemoteSession {
 public:
  // Throws "open session: <cause>".
  explicit RemoteSession(SshClient& client);
  ~RemoteSession();
  RemoteSession(const RemoteSession&) = delete;
  RemoteSession& operator=(const RemoteSession&) = delete;

  // These throw the cause of a refusal; callers add the step.
  void requestPty(const std::string& terminalType, console::Size size);
  void startCommand(const std::string& command);
  void startShell();

  // Where the remote output goes, as it arrives; both may be one stream.
  void setOutput(std::ostream& out, std::ostream& err);
  // Read as data arrives until it ends, then what `ending` makes, when
  // set, then end of file for the remote side; -1 for none. Without an
  // ending, a descriptor that can give no input (whyNoInput: write-only, a
  // folder) ends at once, as an empty one. With one, which would vouch for
  // what was read, such a descriptor is refused here ("remote session:
  // cannot read the command's input: <why>"), and any read that fails cuts
  // the connection off, as a read failing otherwise always does. The
  // descriptor is not closed.
  void setInput(int fd, InputEnding ending = {});
  // Window changes follow these notifications, with the size then current.
  void forwardSizes(SizeChanges& changes, SizeFunction size);

  struct State;

 private:
  friend int wait(const Context& ctx, RemoteSession& session);
  SshClient& client_;
  ssh_channel channel_;
  std::unique_ptr<State> state_;
};

// Serves the started session until the remote command has ended and gives
// its exit code: the status it reported, or 128 plus the number of the
// signal that ended it (255 for a signal name not known). Throws the
// context's error when the context has ended (the end of the context closes
// the connection, see run), "remote session: <cause>" when the session ended
// without an exit report, the connection broke, the input could not be read
// or the output could not be written.
int wait(const Context& ctx, RemoteSession& session);

}  // namespace vorn::exec
