#pragma once

#include <chrono>
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "client/records.h"
#include "tui/state/api.h"
#include "tui/state/follower.h"
#include "tui/state/line_batch.h"
#include "tui/state/log_view.h"
#include "tui/state/palette_state.h"
#include "tui/state/services.h"
#include "tui/state/sub_states.h"
#include "tui/state/view_state.h"
#include "tui/terminal/input_events.h"

namespace vorn::tui {

enum class Screen { projects = 0, apps = 1, app = 2 };

// The ranges of the app's metrics, in the order "m" steps through them.
const std::vector<std::string>& metricRanges();

// What waits for the user's "y".
enum class Question { none, run, console, restart };

// The kinds of background loads; at most one of a kind is started by the
// timer while another is still out.
enum class Load { header, projects, apps, app, all, view, orgs, switchOrg, search, restart, execOn };

// What a load was started for. A reply whose origin no longer matches what
// the view shows is dropped, so that no answer lands on, and no action
// follows up on, another organisation, project or app than the one on screen.
struct Origin {
  Load kind = Load::header;
  uint64_t org = 0;  // the organisation switch count at the start
  Screen screen = Screen::projects;
  std::string project;  // project id
  std::string app;      // app name
  std::string view;     // name of the tab that was current
  std::string folder;   // the Files tab's folder of the open app
  uint64_t seq = 0;
};

// Loads in flight and the newest reply taken in, per kind.
struct LoadBook {
  uint64_t orgSwitches = 0;
  uint64_t lastSeq = 0;
  std::map<Load, int> inFlight;
  std::map<Load, uint64_t> newestTaken;
};

struct TickMsg {};
struct HeaderMsg {
  Origin origin;
  std::string org;
  std::string balance;
};
struct ProjectsMsg {
  Origin origin;
  std::vector<client::Project> projects;
};
struct AppsMsg {
  Origin origin;
  std::vector<client::Deployment> deployments;  // every deployment of the project
};
struct AppMsg {
  Origin origin;
  std::optional<client::DeploymentStatus> status;
  std::vector<client::LogLine> logs;
  std::vector<client::DeploymentEvent> events;
  std::optional<client::DeploymentMetrics> metrics;
};
struct AllMsg {
  Origin origin;
  std::vector<AllRow> rows;
};
struct OrgsMsg {
  Origin origin;
  std::vector<client::MyOrg> orgs;
};
struct SwitchedMsg {
  Origin origin;
  std::string name;
};
struct RestartedMsg {
  Origin origin;
};
struct ExecOnMsg {
  Origin origin;
};
struct ViewMsg {
  Origin origin;
  std::string name;
  std::string out;
  std::optional<Table> table;
  ErrorPtr err;
};
struct SearchMsg {
  Origin origin;
  std::string query;
  std::vector<client::LogLine> lines;
};
// The lines that were waiting in the follower's queue, in the order read.
struct LogLineMsg {
  std::shared_ptr<Follower> f;
  LineBatch lines;
};
struct FollowEndMsg {
  std::shared_ptr<Follower> f;
  ErrorPtr err;
};
struct CommandDoneMsg {
  ErrorPtr err;
};
struct ConsoleDoneMsg {
  ErrorPtr err;
};
struct ErrMsg {
  std::optional<Origin> origin;  // none: no load's reply, but a task that threw
  ErrorPtr err;
};
// A save of the palette history has ended, saved or not.
struct HistorySavedMsg {};

using Msg = std::variant<WindowSize, Key, Mouse, TickMsg, HeaderMsg, ProjectsMsg, AppsMsg, AppMsg, AllMsg, OrgsMsg,
                         SwitchedMsg, RestartedMsg, ExecOnMsg, ViewMsg, SearchMsg, LogLineMsg, FollowEndMsg,
                         CommandDoneMsg, ConsoleDoneMsg, ErrMsg, HistorySavedMsg>;

// Commands are values: the loop runs them and feeds their one message back.
struct Cmd;
// How a quit treats a task still out: it ends with the view's context, or
// it gets a short grace to finish first (a history save waiting for another
// process's lock).
enum class OnQuit { cancel, finish };

// Runs on a background task of its own under the view's context. Should run
// throw, the task's message is failed's of the error, so that the task ends
// as one that failed (a load with its error, a follow with its end) and the
// view goes on; without failed, an ErrMsg that is no load's reply.
struct Task {
  std::function<Msg(const Context& ctx)> run;
  std::function<Msg(ErrorPtr err)> failed;
  OnQuit onQuit = OnQuit::cancel;
};

// The task's message: what run gives, or what failed makes of what it threw.
Msg taskMessage(const Task& task, const Context& ctx);
// Starts its commands together; each reports on its own.
struct Batch {
  std::vector<Cmd> cmds;
};
struct Timer {
  std::chrono::milliseconds after{0};
  std::function<Msg()> fire;
};
struct Quit {};
// Gives the console back and stops the view, as a stop from the terminal
// does; the view takes the console again when continued.
struct Suspend {};
// Hands the terminal to the child and takes it back when it ends.
struct RunWithTerminal {
  ChildProcess process;
  std::function<Msg(ErrorPtr err)> done;
};

struct Cmd {
  std::variant<std::monostate, Task, Batch, Timer, Quit, Suspend, RunWithTerminal> action;

  Cmd() = default;
  Cmd(Task t) : action(std::move(t)) {}
  Cmd(Batch b) : action(std::move(b)) {}
  Cmd(Timer t) : action(std::move(t)) {}
  Cmd(Quit q) : action(q) {}
  Cmd(Suspend s) : action(s) {}
  Cmd(RunWithTerminal r) : action(std::move(r)) {}

  bool empty() const { return std::holds_alternative<std::monostate>(action); }
  template <class T>
  const T* as() const {
    return std::get_if<T>(&action);
  }
};

// The commands together, empty ones left out; one alone stays itself.
Cmd batch(std::vector<Cmd> cmds);

// The view's whole state. It is moved from handler to handler and never
// copied (the logs alone may hold thousands of lines).
struct Model {
  Model() = default;
  Model(Model&&) = default;
  Model& operator=(Model&&) = default;
  Model(const Model&) = delete;
  Model& operator=(const Model&) = delete;

  std::shared_ptr<API> api;
  Options opt;
  Screen screen = Screen::projects;
  int width = 0;
  int height = 0;
  std::string org;
  std::string balance;
  std::vector<client::Project> projects;
  std::vector<client::Deployment> apps;  // one per app name
  int cursor = 0;                        // among the rows of the current list that pass the filter
  int listTop = 0;                       // the first row the current list drew (windowTop)
  client::Project project;
  client::Deployment app;
  std::optional<client::DeploymentStatus> status;
  LogView log;
  std::vector<client::DeploymentEvent> events;
  std::optional<client::DeploymentMetrics> metrics;
  int tab = 0;
  int scroll = 0;  // Logs: lines up from the newest; Events: rows down from the top
  bool autoRefresh = true;
  std::chrono::system_clock::time_point updated{};
  std::string filter;
  bool filtering = false;
  Palette pal;
  ViewState vw;
  std::vector<std::string> pending;  // vornctl arguments waiting for "y"
  std::vector<AllRow> all;
  std::string metricRange;
  FilesState files;
  std::vector<Activity> activity;
  bool showActivity = false;
  int64_t ticks = 0;
  std::vector<std::string> history;
  // The histories still to save, oldest first; the first one is being saved.
  std::deque<std::vector<std::string>> historyToSave;
  bool loading = true;
  Question confirm = Question::none;
  bool showHelp = false;
  OrgPicker orgs;
  std::string notice;
  ErrorPtr err;
  ErrorPtr errRead;  // err, once a key was pressed while the status line told it
  LoadBook loads;
};

// The first model, with the defaults of the options filled in.
Model newModel(std::shared_ptr<API> api, Options opt);

}  // namespace vorn::tui
