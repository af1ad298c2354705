/*
 * Checks which single message the status line shows when several states compete for it. The order
 * is an open question, the filter prompt, the search prompt, loading, an error, a notice and last
 * the filter in use. Each case changes a fresh model and compares the drawn line together with its
 * style.
 */
#include <gtest/gtest.h>

#include <functional>
#include <memory>

#include "tui/draw/status_line.h"
#include "tui/draw/style.h"
#include "tui/models.h"

namespace vorn::testing {
namespace {

using tui::Question;
using tui::Style;

struct Case {
  const char* name;
  // Runs on a model that already has the app "web", which is where the restart and console
  // questions get their name.
  std::function<void(tui::Model&)> set;
  std::string line;  // drawn, or empty for no status line
};

TEST(StatusLineTest, ShowsWhatMattersMostFirst) {
  // Every state but the one a case is about is set too, where it ranks lower.
  auto everything = [](tui::Model& m) {
    // These four are the lower-ranking states; a case adds the one it is about on top, or takes
    // one away to let the next show through.
    m.loading = true;
    m.err = std::make_shared<Error>("boom");
    m.notice = "Copied web";
    m.filter = "we";
  };
  const Case cases[] = {
      {"a restart question over an open filter prompt, loading and an error",
       [&](tui::Model& m) {
         everything(m);
         m.filtering = true;
         m.confirm = Question::restart;
       },
       tui::styled(Style::warn, "Restart web? (y/n)")},
      {"a run question names the command",
       [&](tui::Model& m) {
         everything(m);
         m.confirm = Question::run;
         // The pending arguments are shown behind the program's name, so the user sees the whole
         // command before agreeing to it.
         m.pending = {"deployments", "delete", "web"};
       },
       tui::styled(Style::warn, "Run vornctl deployments delete web? (y/n)")},
      {"the console question",
       [&](tui::Model& m) {
         everything(m);
         m.confirm = Question::console;
       },
       tui::styled(Style::warn, "Console access is off for web. Turn it on and open a console? (y/n)")},
      {"the filter prompt over the search prompt",
       [&](tui::Model& m) {
         everything(m);
         // Both prompts are open at once; the filter's text wins, with a block standing for the
         // text cursor.
         m.filtering = true;
         m.log.searching = true;
       },
       tui::styled(Style::warn, "/we█")},
      {"the search prompt",
       [&](tui::Model& m) {
         everything(m);
         m.log.searching = true;
         m.log.searchInput = "timeout";
       },
       tui::styled(Style::warn, "search the last 7 days: timeout█")},
      {"loading over an error", everything, tui::styled(Style::dim, "loading …")},
      {"an error over a notice",
       [&](tui::Model& m) {
         everything(m);
         // Loading outranks an error, so it has to be switched off before the error can appear.
         m.loading = false;
       },
       tui::styled(Style::err, "Error: boom")},
      {"a notice over the filter",
       [](tui::Model& m) {
         m.notice = "Copied web";
         m.filter = "we";
       },
       tui::styled(Style::ok, "Copied web")},
      {"the filter in use", [](tui::Model& m) { m.filter = "we"; }, tui::styled(Style::dim, "filter: we (esc clears)")},
      {"nothing to say", [](tui::Model&) {}, ""},
      {"a question about a hostile row key shows the key as one quoted argument",
       [](tui::Model& m) {
         m.confirm = Question::run;
         // The key holds an escape sequence and a carriage return. Both are written out as \x1b
         // and \r, and the spaces make the argument need single quotes, so the question stays on
         // one line and shows where the key ends.
         m.pending = {"tokens", "delete", "t1\x1b[2K\rRun vornctl version"};
       },
       tui::styled(Style::warn, "Run vornctl tokens delete 't1\\x1b[2K\\rRun vornctl version'? (y/n)")},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    tui::Model m = sizedModel(80, 24);
    m.app = deployment("web", "running");
    c.set(m);
    // The comparison includes the styling, so a right text in the wrong colour fails too.
    EXPECT_EQ(tui::statusLine(m), c.line);
  }
}

}  // namespace
}  // namespace vorn::testing
