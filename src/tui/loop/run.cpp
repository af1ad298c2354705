#include "tui/loop/run.h"

#include <unistd.h>

#include <csignal>
#include <cstring>

#include "base/process.h"
#include "base/write_all.h"
#include "tui/loop/frame_pacer.h"
#include "tui/loop/inbox.h"
#include "tui/loop/input_reader.h"
#include "tui/loop/render.h"
#include "tui/loop/task_runner.h"
#include "tui/loop/update.h"
#include "tui/state/follow.h"
#include "tui/state/history_saves.h"
#include "tui/state/loads.h"
#include "tui/terminal/job_control.h"
#include "tui/terminal/screen_writer.h"
#include "tui/terminal/session_guard.h"
#include "tui/terminal/signal_pipe.h"
#include "tui/terminal/terminal_kind.h"

namespace vorn::tui {

namespace {

// About the refresh rate of a screen: more frames than that show nothing more.
constexpr std::chrono::milliseconds kFrameInterval{16};
// How long a quit waits for the palette history's pending saves.
constexpr std::chrono::seconds kHistoryGrace{2};

void writeTerminal(int fd, std::string_view bytes) {
  WriteResult result = writeAll(fd, bytes, WriteErrors::giveBack);
  if (result.error != 0) throw Error("write the terminal: " + std::string(::strerror(result.error)));
}

// Runs a child on the console and gives its end as an error, null after
// exit status 0.
ErrorPtr runChild(const ChildProcess& child) {
  ChildSignals childSignals;
  try {
    process::Result result =
        process::run(Context(), process::Spec{.program = child.program,
                                              .args = child.args,
                                              .environment = child.environment,
                                              .group = process::Group::ours});
    if (result.success()) return nullptr;
    return std::make_shared<Error>(result.failureText());
  } catch (...) {
    return captureError(std::current_exception());
  }
}

class EventLoop {
 public:
  EventLoop(std::shared_ptr<API> api, Options opt, ColourDepth colours)
      : guard_(STDIN_FILENO, STDOUT_FILENO),
        reader_(STDIN_FILENO, STDOUT_FILENO, signals_.fd(), inbox_),
        tasks_(viewContext_, [this](Msg msg) { inbox_.post(std::move(msg)); }),
        screen_(colours),
        model_(newModel(std::move(api), std::move(opt))) {}

  void run() {
    reader_.start();
    Cmd first = init(model_);
    dispatch(first);
    while (!quit_) {
      std::optional<Inbound> entry = inbox_.next(pacer_.owedAt());
      if (!entry) {
        if (inbox_.hungUp()) break;
        draw();  // the frame owed since the last one
        continue;
      }
      if (const JobControl* request = std::get_if<JobControl>(&*entry)) {
        onJobControl(*request);
        continue;
      }
      Msg& msg = std::get<Msg>(*entry);
      if (std::holds_alternative<WindowSize>(msg)) screen_.invalidate();
      Step step = update(std::move(model_), std::move(msg));
      model_ = std::move(step.model);
      dispatch(step.cmd);
      if (pacer_.changed(FramePacer::Clock::now())) draw();
    }
    // The console is given back once the view's own tasks have ended; a
    // history save still waiting for another process's lock then gets a
    // short grace, and so do the saves behind it, before they are dropped.
    stopFollow(model_);
    const auto finishBy = TaskRunner::Clock::now() + kHistoryGrace;
    tasks_.cancel();
    reader_.stop();
    guard_.release();
    tasks_.stop(finishBy);
    finishHistorySaves(model_, Context().withTimeout(finishBy - TaskRunner::Clock::now()));
    if (ErrorPtr reason = inbox_.hangUpReason()) throw Error(reason->message(), reason);
  }

 private:
  void dispatch(Cmd& cmd) {
    std::visit(
        [this](auto& action) {
          using T = std::decay_t<decltype(action)>;
          if constexpr (std::is_same_v<T, Task> || std::is_same_v<T, Timer>) {
            tasks_.start(std::move(action));
          } else if constexpr (std::is_same_v<T, Batch>) {
            for (Cmd& inner : action.cmds) dispatch(inner);
          } else if constexpr (std::is_same_v<T, Quit>) {
            quit_ = true;
          } else if constexpr (std::is_same_v<T, Suspend>) {
            onJobControl(JobControl::suspend);
          } else if constexpr (std::is_same_v<T, RunWithTerminal>) {
            handOver(action);
          }
        },
        cmd.action);
  }

  // The console goes to the child and comes back with a full redraw.
  void handOver(RunWithTerminal& action) {
    reader_.stop();
    guard_.release();
    ErrorPtr err = runChild(action.process);
    guard_.take();
    screen_.invalidate();
    reader_.start();
    inbox_.post(action.done(std::move(err)));
  }

  // A stop gives the console back first and takes it again once continued;
  // a continue alone takes it again too, as the stop may have come from
  // elsewhere and the shell may have changed the console meanwhile.
  void onJobControl(JobControl request) {
    if (request == JobControl::suspend) {
      reader_.stop();
      guard_.release();
      stopUntilContinued();
      reader_.start();
    }
    guard_.renew();
    screen_.invalidate();
    draw();
  }

  void draw() {
    writeTerminal(STDOUT_FILENO, screen_.update(view(model_), WindowSize{model_.width, model_.height}));
    pacer_.drew(FramePacer::Clock::now());
  }

  SignalPipe signals_{{SIGTERM, SIGHUP, SIGINT, SIGQUIT, SIGWINCH, SIGTSTP, SIGCONT}};
  Inbox inbox_;
  SessionGuard guard_;
  InputReader reader_;
  Context viewContext_ = Context().withCancel();
  TaskRunner tasks_;
  ScreenWriter screen_;
  FramePacer pacer_{kFrameInterval};
  Model model_;
  bool quit_ = false;
};

}  // namespace

void run(std::shared_ptr<API> api, Options opt) {
  const TerminalKind terminal = terminalKindOfEnvironment();
  if (!terminal.addressesCursor) {
    throw Error(
        "open the terminal view: the terminal (TERM=dumb) cannot address the cursor — run it in a terminal that can, "
        "or set TERM to the type of one (such as TERM=xterm-256color)");
  }
  EventLoop(std::move(api), std::move(opt), terminal.colours).run();
}

}  // namespace vorn::tui
