/*
 * Settles the question that a key handler left in m.confirm, with its command words in m.pending.
 * Either answer clears both fields, so nothing of the question is left for a later key.
 */
#include "tui/keys/question.h"

#include <utility>

#include "tui/keys/activity.h"
#include "tui/keys/app_console.h"
#include "tui/state/loads.h"

namespace vorn::tui {

namespace {

Cmd answerYes(Model& m, const Key&) {
  // Both fields are emptied before acting, and the taken words are used by the run question only.
  const Question question = std::exchange(m.confirm, Question::none);
  std::vector<std::string> words = std::exchange(m.pending, {});
  m.notice.clear();
  switch (question) {
    case Question::run:
      record(m, words);
      return runArgs(m, words);
    case Question::console:
      m.loading = true;
      return enableExec(m);
    case Question::restart:
      m.loading = true;
      return restart(m);
    case Question::none:
      break;
  }
  return {};
}

Cmd cancelQuestion(Model& m, const Key&) {
  m.confirm = Question::none;
  m.pending.clear();
  m.notice = "Cancelled";
  return {};
}

}  // namespace

ModeTable questionKeys() { return {.keys = {{{"y"}, answerYes}}, .other = cancelQuestion}; }

}  // namespace vorn::tui
