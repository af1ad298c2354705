/*
 * Narrows the command list, turns a chosen command into an editable line and runs that line.
 * Choosing does not run anything: editChosen prefills the line and swaps the list for the editor,
 * and runEditedLine later splits the line, records it and hands it on. List and editor share
 * m.pal. Its cursor is an index into paletteCommands, which is worked out anew from the filter at
 * each use, so an edit of the filter puts the cursor back to 0.
 */
#include "tui/keys/palette.h"

#include <algorithm>

#include "base/error.h"
#include "base/text.h"
#include "tui/keys/activity.h"
#include "tui/keys/command_line.h"
#include "tui/keys/editor.h"
#include "tui/state/chars.h"
#include "tui/state/visible.h"

namespace vorn::tui {

namespace {

// The value a usage placeholder such as "<app>" is filled with; nothing
// ends the filling.
std::optional<std::string> placeholderValue(const Model& m, const Command& c, const std::string& word,
                                            const std::optional<client::Deployment>& app) {
  // A prefix test, so a word with something attached, such as "<app>:<path>", is also replaced, as
  // a whole, by the bare app name.
  if (word.starts_with("<app>") && app) return app->appName;
  // "<name>" depends on the command: a sandbox's name for the sandbox commands, the project's for
  // "projects get", and otherwise it is not filled.
  if (word == "<name>" && c.path.starts_with("sandbox ") && app && app->kind == "sandbox") return app->appName;
  bool namesProject = word == "<project>" || word == "<project-name>" || (word == "<name>" && c.path == "projects get");
  if (namesProject && !m.project.name.empty()) return m.project.name;
  return std::nullopt;
}

void setError(Model& m, std::string message) { m.err = std::make_shared<Error>(std::move(message)); }

int64_t commandCount(const Model& m) { return static_cast<int64_t>(paletteCommands(m).size()); }

Cmd moveHighlight(Model& m, int64_t step) {
  // With no matches the count minus one would be -1, below the lower bound, which std::clamp does
  // not allow; the inner max makes the range 0 to 0.
  m.pal.cursor = std::clamp<int64_t>(m.pal.cursor + step, 0, std::max<int64_t>(commandCount(m) - 1, 0));
  return {};
}

Cmd previousCommand(Model& m, const Key&) { return moveHighlight(m, -1); }
Cmd nextCommand(Model& m, const Key&) { return moveHighlight(m, 1); }

Cmd closePalette(Model& m, const Key&) {
  m.pal = Palette{};
  return {};
}

Cmd editChosen(Model& m, const Key&) {
  Palette& p = m.pal;
  const int64_t n = commandCount(m);
  if (n == 0) return {};
  std::vector<Command> shown = paletteCommands(m);
  // The next assignment replaces the whole palette, filter included, so the filter is saved first
  // and put back afterwards.
  std::string filter = p.filter;
  p = editLine(prefill(m, shown[static_cast<size_t>(std::clamp<int64_t>(p.cursor, 0, n - 1))]));
  p.filter = std::move(filter);
  return {};
}

Cmd erasePaletteFilterCharacter(Model& m, const Key&) {
  Palette& p = m.pal;
  std::vector<std::string> chars = characters(p.filter);
  // Without this check the size minus one below would wrap around. Removing a whole character
  // rather than a byte keeps multi-byte text intact.
  if (chars.empty()) return {};
  p.filter = joinCharacters(chars, 0, chars.size() - 1);
  p.cursor = 0;
  return {};
}

Cmd typeIntoPalette(Model& m, const Key& k) {
  // A key that carries no text must not move the highlight back to the top.
  if (k.text.empty()) return {};
  m.pal.filter += k.text;
  m.pal.cursor = 0;
  return {};
}

}  // namespace

Cmd runEditedLine(Model& m, const Key&) {
  const std::string line = m.pal.line;
  std::vector<std::string> args;
  try {
    args = splitArgs(line);
  } catch (const Error& e) {
    setError(m, e.message());
    return {};
  }
  // A blank line splits into no words. This check and the one above return before the palette is
  // touched, so the line is still there to edit.
  if (args.empty() || !m.opt.run) {
    setError(m, "nothing to run");
    return {};
  }
  Cmd save = remember(m, line);
  // The old notice and error go together with the palette, so that neither is taken for the
  // outcome of the new command.
  m.pal = Palette{};
  m.notice.clear();
  m.err.reset();
  record(m, args);
  return batch({std::move(save), runArgs(m, args)});
}

std::vector<Command> paletteCommands(const Model& m) {
  if (m.pal.filter.empty()) return m.opt.commands;
  const std::string filter = lowerCase(m.pal.filter);
  std::vector<Command> shown;
  for (const Command& c : m.opt.commands) {
    // Path and short text are joined with a space, so a filter can also match across the border
    // between them.
    if (lowerCase(c.path + " " + c.shortText).find(filter) != std::string::npos) shown.push_back(c);
  }
  return shown;
}

std::optional<client::Deployment> current(const Model& m) {
  switch (m.screen) {
    case Screen::apps: {
      std::vector<client::Deployment> shown = visibleApps(m);
      if (shown.empty()) return std::nullopt;
      return shown[static_cast<size_t>(std::clamp(m.cursor, 0, static_cast<int>(shown.size()) - 1))];
    }
    case Screen::app:
      return m.app;
    case Screen::projects:
      break;
  }
  return std::nullopt;
}

std::string prefill(const Model& m, const Command& c) {
  std::string line = c.path;
  const std::optional<client::Deployment> app = current(m);
  std::vector<std::string> use = splitWords(c.use);
  // The first word of the usage is skipped, as the path already opens the line. For the path
  // "logs", the usage "logs <app> [flags]" and the app "web", the loop adds "web", stops at
  // "[flags]", and the result is "logs web ".
  for (size_t i = 1; i < use.size(); ++i) {
    const std::string& word = use[i];
    if (word.starts_with("-") || word.starts_with("[")) break;
    if (!word.starts_with("<")) continue;
    std::optional<std::string> value = placeholderValue(m, c, word, app);
    // Arguments go by position: filling a later placeholder after a gap would put its value in the
    // wrong place.
    if (!value) break;
    line += " " + *value;
  }
  if (c.project && !m.project.name.empty()) line += " --project " + m.project.name;
  return line + " ";
}

std::string hint(const Model& m) {
  const std::string& line = m.pal.line;
  for (const Command& c : m.opt.commands) {
    // The added space demands a whole word, so "app get" does not fit the line "app gets". The
    // first fitting command in list order is the one described.
    if (line != c.path && !line.starts_with(c.path + " ")) continue;
    std::string text = "usage: " + c.use;
    // The separator brings the dashes for all names but the first: "name" and "size" become
    // "--name, --size".
    if (!c.required.empty()) text += "  ·  required: --" + text::join(c.required, ", --");
    if (!c.shortText.empty()) text += "\n" + c.shortText;
    return text;
  }
  return "";
}

// Letters have no rows here because they belong to the filter, so "j" and "k" are typed rather
// than moving the highlight.
ModeTable paletteListKeys() {
  return {.keys = {{{"up"}, previousCommand, {"↑/↓ select"}},
                   {{"down"}, nextCommand},
                   {{"tab", "enter"}, editChosen, {"enter edit"}},
                   {{"esc", "ctrl+c"}, closePalette, {"esc close"}},
                   {{"backspace"}, erasePaletteFilterCharacter}},
          .typed = typeIntoPalette,
          .typing = {"type to search"}};
}

}  // namespace vorn::tui
