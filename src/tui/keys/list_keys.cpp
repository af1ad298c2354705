/*
 * Supplies the own keys of the projects and apps screens. Apart from opening a row, the handlers
 * run nothing themselves: they either put a prepared line into the editor or leave words in
 * m.pending under a question, which run once it is answered with "y". Rows marked Tabs::first are
 * passed over by findKey on the other tabs.
 */
#include "tui/keys/list_keys.h"

#include <algorithm>

#include "tui/keys/editor.h"
#include "tui/state/navigation.h"
#include "tui/state/visible.h"

namespace vorn::tui {

namespace {

// A data tab opens nothing; its rows have actions of their own.
Cmd openRow(Model& m, const Key&) {
  if (currentView(m) != nullptr) return {};
  return open(m);
}

const KeyBinding kOpenRow{{"l", "right", "enter"}, openRow, {"enter open"}, {"enter or click", "open"}};

Cmd newProject(Model& m, const Key&) {
  m.pal = editLine("projects create ");
  return {};
}

Cmd deleteProject(Model& m, const Key&) {
  std::vector<client::Project> shown = visibleProjects(m);
  if (shown.empty()) return {};
  // The cursor may lie outside the rows now shown: with cursor 7 and three projects the index is
  // 2. The empty check above must come first, as std::clamp needs an upper bound not below the
  // lower.
  int index = std::clamp(m.cursor, 0, static_cast<int>(shown.size()) - 1);
  m.confirm = Question::run;
  m.pending = {"projects", "delete", shown[index].name};
  return {};
}

Cmd deployHere(Model& m, const Key&) {
  m.confirm = Question::run;
  m.pending = {"deploy", "--project", m.project.name};
  return {};
}

Cmd newSandbox(Model& m, const Key&) {
  // NAME is a plain word for the user to replace before running the line.
  m.pal = editLine("sandbox create NAME --project " + m.project.name + " ");
  return {};
}

}  // namespace

std::vector<KeyBinding> projectsScreenKeys() {
  return {
      kOpenRow,
      {{"n"}, newProject, {"n new project"}, {"n", "new project"}, Tabs::first},
      {{"D"}, deleteProject, {"D delete"}, {"D", "delete project"}, Tabs::first},
  };
}

std::vector<KeyBinding> appsScreenKeys() {
  return {
      kOpenRow,
      {{"+"}, deployHere, {"+ deploy here"}, {"+", "deploy from this folder"}, Tabs::first},
      {{"n"}, newSandbox, {"n new sandbox"}, {"n", "new sandbox"}, Tabs::first},
  };
}

}  // namespace vorn::tui
