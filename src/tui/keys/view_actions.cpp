/*
 * Carries out the actions that data views bind to keys. viewKey returns nothing when the key is
 * not the view's, so that the caller can try other bindings, and an empty command when the key was
 * taken but starts nothing. An action that opens or connects works on the selected row's key; the
 * others have their words expanded, then edited, asked about or run.
 */
#include "tui/keys/view_actions.h"

#include "base/error.h"
#include "base/text.h"
#include "tui/keys/activity.h"
#include "tui/keys/command_line.h"
#include "tui/keys/editor.h"
#include "tui/keys/files_keys.h"
#include "tui/state/data_views.h"
#include "tui/state/visible.h"

namespace vorn::tui {

namespace {

void fail(Model& m, std::string message) { m.err = std::make_shared<Error>(std::move(message)); }

// The words as the line editor shows them, each read back by the palette
// as the one argument it is; an empty one stays a gap to fill in.
std::string editorLine(const std::vector<std::string>& args) {
  std::string line;
  for (const std::string& arg : args) line += (arg.empty() ? arg : quoteArg(arg)) + " ";
  return line;
}

}  // namespace

bool openHost(Model& m, const std::string& host) {
  const std::string url = "https://" + host;
  try {
    m.opt.open(url);
  } catch (...) {
    m.err = captureError(std::current_exception());
    return false;
  }
  // Set only once the open call has returned; on an exception the error is stored and false
  // returned.
  m.notice = "Opened " + url;
  return true;
}

namespace {

void openRowAddress(Model& m, const std::string& key) {
  if (key.empty() || !m.opt.open) return fail(m, "select a row first");
  openHost(m, key);
}

Cmd consoleOnRow(Model& m, const std::string& key) {
  if (key.empty() || !m.opt.console) {
    fail(m, "select a row first");
    return {};
  }
  if (key.starts_with("-")) {
    fail(m, text::quoted(key) + " begins with \"-\" and would be read as a flag: open its console from the palette");
    return {};
  }
  return RunWithTerminal{m.opt.console(m.project.name, key, "sandbox"),
                         [](ErrorPtr err) -> Msg { return ConsoleDoneMsg{std::move(err)}; }};
}

Cmd runAction(Model& m, const Action& action) {
  if (action.open) {
    openRowAddress(m, rowKey(m));
    return {};
  }
  if (action.console) return consoleOnRow(m, rowKey(m));
  std::vector<std::string> args;
  try {
    // A failed expansion ends here with the error in m.err, before anything is recorded or run.
    args = expand(m, action.args);
  } catch (...) {
    m.err = captureError(std::current_exception());
    return {};
  }
  // Editing is checked before confirming, so an action with both flags opens the editor without a
  // question.
  if (action.edit) {
    m.pal = editLine(editorLine(args));
    return {};
  }
  if (action.confirm) {
    // Nothing is recorded yet: answering "y" does that, and a cancelled command leaves no record.
    m.confirm = Question::run;
    m.pending = std::move(args);
    m.notice.clear();
    return {};
  }
  record(m, args);
  return runArgs(m, args);
}

}  // namespace

std::optional<Cmd> viewKey(Model& m, const Key& k) {
  const ViewDef* view = currentView(m);
  if (view == nullptr) return std::nullopt;
  if (view->name == "Files") {
    // filesKey takes enter and backspace even when they change nothing, so view actions on those
    // two names are not reached in this tab.
    if (std::optional<Cmd> cmd = filesKey(m, k)) return cmd;
  }
  const std::string name = k.name();
  for (const Action& action : view->actions) {
    if (action.key == name) return runAction(m, action);
  }
  return std::nullopt;
}

}  // namespace vorn::tui
