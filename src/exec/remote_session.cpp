#include "exec/remote_session.h"

#include <poll.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <cstdint>
#include <map>
#include <utility>

#include <fmt/format.h>

#include "base/files.h"
#include "base/no_input.h"
#include "exec/ssh_library.h"

namespace vorn::exec {

namespace {

// Input is taken in pieces of this size, and only once the previous piece
// has gone, so memory stays flat however much flows.
constexpr std::size_t inputPieceBytes = 32768;

const std::map<std::string_view, int> signalNumbers = {
    {"HUP", 1},   {"INT", 2},   {"QUIT", 3},  {"ILL", 4},   {"ABRT", 6},  {"FPE", 8},  {"KILL", 9},
    {"USR1", 10}, {"SEGV", 11}, {"USR2", 12}, {"PIPE", 13}, {"ALRM", 14}, {"TERM", 15},
};

bool connectionEnded(ssh_session session) { return (libssh().ssh_get_status(session) & (SSH_CLOSED | SSH_CLOSED_ERROR)) != 0; }

// The session's poll set for the loop of wait. Callbacks registered here
// only record what happened: all libssh calls are made by the loop itself,
// outside the poll.
class EventSet {
 public:
  explicit EventSet(ssh_session session) : session_(session), event_(libssh().ssh_event_new()) {
    if (event_ == nullptr || libssh().ssh_event_add_session(event_, session_) != SSH_OK) {
      if (event_ != nullptr) libssh().ssh_event_free(event_);
      throw Error("remote session: cannot watch the connection");
    }
  }
  ~EventSet() {
    libssh().ssh_event_remove_session(event_, session_);
    libssh().ssh_event_free(event_);
  }
  EventSet(const EventSet&) = delete;
  EventSet& operator=(const EventSet&) = delete;

  // Watches fd for input while `wanted`, with the callback and its data.
  void watch(int fd, bool wanted, bool& watching, ssh_event_callback callback, void* data) {
    if (wanted == watching) return;
    if (wanted) {
      if (libssh().ssh_event_add_fd(event_, fd, POLLIN, callback, data) != SSH_OK) return;
    } else {
      libssh().ssh_event_remove_fd(event_, fd);
    }
    watching = wanted;
  }

  void poll() { libssh().ssh_event_dopoll(event_, -1); }

 private:
  ssh_session session_;
  ssh_event event_;
};

}  // namespace

struct RemoteSession::State {
  ssh_channel_callbacks_struct callbacks{};

  std::ostream* out = nullptr;
  std::ostream* err = nullptr;
  std::optional<Error> outputFailure;

  int input = -1;
  bool inputEnded = true;
  // A local read failed: the remote side must not take what came so far
  // for the whole input, so no end of file is sent and the connection is
  // cut off instead.
  std::optional<Error> inputFailure;
  bool cutOff = false;
  bool inputWatched = false;
  bool eofSent = false;
  std::array<char, inputPieceBytes> buffer{};
  std::string_view piece;  // still to be sent: of the buffer, or of the ending
  std::uint64_t inputSent = 0;
  InputEnding ending;  // cleared once made into endingText
  std::string endingText;

  SizeChanges* sizes = nullptr;
  SizeFunction sizeOf;
  bool sizesWatched = false;
  bool sizesDone = true;
  bool resizeWanted = false;

  std::optional<int> exitStatus;
  std::optional<std::string> exitSignal;
  bool closed = false;

  bool pieceLeft() const { return !piece.empty(); }
};

namespace {

using State = RemoteSession::State;

int onData(ssh_session, ssh_channel, void* data, uint32_t length, int isStderr, void* userdata) {
  auto& state = *static_cast<State*>(userdata);
  std::ostream* stream = isStderr ? state.err : state.out;
  if (stream != nullptr && !state.outputFailure) {
    stream->write(static_cast<const char*>(data), length);
    stream->flush();
    if (!*stream) state.outputFailure = Error("cannot write the command's output");
  }
  return static_cast<int>(length);
}

void onExitStatus(ssh_session, ssh_channel, int status, void* userdata) {
  static_cast<State*>(userdata)->exitStatus = status;
}

void onExitSignal(ssh_session, ssh_channel, const char* signal, int, const char*, const char*, void* userdata) {
  static_cast<State*>(userdata)->exitSignal = signal != nullptr ? signal : "";
}

void onClose(ssh_session, ssh_channel, void* userdata) { static_cast<State*>(userdata)->closed = true; }

// A read error that says the descriptor is no input at all (opened for
// writing only, a directory and the like) rather than that reading it went
// wrong: an empty input, as OpenSSH's client takes it, unless an ending
// would vouch for it.
bool isNoInput(int error) { return error == EBADF || error == EINVAL || error == EISDIR; }

std::string unreadableInput(const std::string& cause) { return "cannot read the command's input: " + cause; }

int onInputReady(socket_t fd, int, void* userdata) {
  auto& state = *static_cast<State*>(userdata);
  if (state.pieceLeft() || state.inputEnded || state.inputFailure) return SSH_OK;
  ssize_t n = ::read(fd, state.buffer.data(), state.buffer.size());
  if (n > 0) {
    state.piece = std::string_view(state.buffer.data(), static_cast<std::size_t>(n));
  } else if (n == 0 || (isNoInput(errno) && !state.ending)) {
    state.inputEnded = true;
  } else if (errno != EINTR && errno != EAGAIN && errno != EWOULDBLOCK) {
    state.inputFailure = Error(unreadableInput(files::systemError(errno)));
  }
  return SSH_OK;
}

int onSizeChange(socket_t, int, void* userdata) {
  auto& state = *static_cast<State*>(userdata);
  if (state.sizes->take()) state.resizeWanted = true;
  if (state.sizes->closed()) state.sizesDone = true;
  return SSH_OK;
}

// Sends as much of the input piece as the channel's window takes, and once
// the input has ended and everything went, its ending, then end of file.
void sendInput(ssh_channel channel, State& state) {
  for (;;) {
    while (state.pieceLeft()) {
      uint32_t window = libssh().ssh_channel_window_size(channel);
      if (window == 0) return;
      auto length = static_cast<uint32_t>(std::min<std::size_t>(window, state.piece.size()));
      int written = libssh().ssh_channel_write(channel, state.piece.data(), length);
      if (written == SSH_ERROR) {
        // Nothing more goes, least of all the ending, which vouches for
        // the bytes before it.
        state.piece = {};
        state.inputEnded = true;
        state.ending = nullptr;
        break;
      }
      if (written == 0) return;
      state.piece.remove_prefix(static_cast<std::size_t>(written));
      state.inputSent += static_cast<std::uint64_t>(written);
    }
    if (!state.inputEnded || !state.ending) break;
    state.endingText = std::exchange(state.ending, nullptr)(state.inputSent);
    state.piece = state.endingText;
  }
  if (state.inputEnded && !state.eofSent) {
    libssh().ssh_channel_send_eof(channel);
    state.eofSent = true;
  }
}

void forwardSize(ssh_channel channel, State& state) {
  state.resizeWanted = false;
  try {
    console::Size size = state.sizeOf();
    libssh().ssh_channel_change_pty_size(channel, size.columns, size.rows);
  } catch (...) {
    // A size that cannot be read now is sent with the next change.
  }
}

}  // namespace

int signalExitCode(std::string_view name) {
  auto found = signalNumbers.find(name);
  return found != signalNumbers.end() ? 128 + found->second : 255;
}

RemoteSession::RemoteSession(SshClient& client)
    : client_(client), channel_(libssh().ssh_channel_new(client.session())), state_(std::make_unique<State>()) {
  if (channel_ == nullptr) throw Error("open session: " + client_.failureCause().message());
  if (libssh().ssh_channel_open_session(channel_) != SSH_OK) {
    Error cause = client_.failureCause();
    libssh().ssh_channel_free(channel_);
    throw Error("open session: " + cause.message(), cause.clone());
  }
  auto& callbacks = state_->callbacks;
  callbacks.userdata = state_.get();
  callbacks.channel_data_function = onData;
  callbacks.channel_exit_status_function = onExitStatus;
  callbacks.channel_exit_signal_function = onExitSignal;
  callbacks.channel_close_function = onClose;
  ssh_callbacks_init(&callbacks);
  libssh().ssh_set_channel_callbacks(channel_, &callbacks);
}

RemoteSession::~RemoteSession() {
  libssh().ssh_set_blocking(client_.session(), 1);
  if (!connectionEnded(client_.session())) libssh().ssh_channel_close(channel_);
  libssh().ssh_channel_free(channel_);
}

void RemoteSession::requestPty(const std::string& terminalType, console::Size size) {
  // libssh 0.10 sends no terminal modes with the request.
  if (libssh().ssh_channel_request_pty_size(channel_, terminalType.c_str(), size.columns, size.rows) != SSH_OK) {
    throw client_.failureCause();
  }
}

void RemoteSession::startCommand(const std::string& command) {
  if (libssh().ssh_channel_request_exec(channel_, command.c_str()) != SSH_OK) throw client_.failureCause();
}

void RemoteSession::startShell() {
  if (libssh().ssh_channel_request_shell(channel_) != SSH_OK) throw client_.failureCause();
}

void RemoteSession::setOutput(std::ostream& out, std::ostream& err) {
  state_->out = &out;
  state_->err = &err;
}

void RemoteSession::setInput(int fd, InputEnding ending) {
  state_->input = fd;
  state_->ending = std::move(ending);
  std::optional<std::string> noInput = fd < 0 ? std::nullopt : whyNoInput(fd);
  // The ending would vouch for a whole input of no bytes.
  if (noInput && state_->ending) throw Error("remote session: " + unreadableInput(*noInput));
  state_->inputEnded = fd < 0 || noInput;
}

void RemoteSession::forwardSizes(SizeChanges& changes, SizeFunction size) {
  state_->sizes = &changes;
  state_->sizeOf = std::move(size);
  state_->sizesDone = false;
}

int wait(const Context& ctx, RemoteSession& remote) {
  State& state = *remote.state_;
  ssh_session session = remote.client_.session();
  ssh_channel channel = remote.channel_;
  libssh().ssh_set_blocking(session, 0);
  {
    EventSet events(session);
    for (;;) {
      if (state.closed || state.outputFailure || connectionEnded(session)) break;
      if (state.inputFailure && !state.cutOff) {
        // The loop goes on until the connection has ended, so that nothing
        // libssh sends later (an end of file on closing) leaves.
        remote.client_.abort(*state.inputFailure);
        state.cutOff = true;
      }
      if (!state.cutOff) sendInput(channel, state);
      if (state.resizeWanted) forwardSize(channel, state);
      events.watch(state.input, !state.inputEnded && !state.inputFailure && !state.pieceLeft(), state.inputWatched,
                   onInputReady, &state);
      if (state.sizes != nullptr) {
        events.watch(state.sizes->fd(), !state.sizesDone, state.sizesWatched, onSizeChange, &state);
      }
      events.poll();
    }
    events.watch(state.input, false, state.inputWatched, onInputReady, &state);
    if (state.sizes != nullptr) events.watch(state.sizes->fd(), false, state.sizesWatched, onSizeChange, &state);
  }
  libssh().ssh_set_blocking(session, 1);

  if (ctx.done()) throw contextError(ctx);
  if (state.inputFailure) throw Error("remote session: " + state.inputFailure->message());
  if (state.outputFailure) throw Error("remote session: " + state.outputFailure->message());
  if (state.exitSignal) return signalExitCode(*state.exitSignal);
  if (state.exitStatus) return *state.exitStatus;
  Error cause = state.closed ? Error("the command ended without an exit status") : remote.client_.failureCause();
  throw Error("remote session: " + cause.message(), cause.clone());
}

}  // namespace vorn::exec
