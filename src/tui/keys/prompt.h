#pragma once

#include "tui/keys/key_table.h"
#include "tui/state/chars.h"

// The keys of a one-line prompt over a text field of the model, the filter
// and the log search: esc and ctrl+c close it and empty the field, enter
// closes it and does what the prompt is for, backspace takes the last
// character back, and typed text goes onto the field.
//
// A prompt is a type with static members: field (the text typed), close
// (the prompt's flag off), changed (what every key of the prompt does
// afterwards) and submit (what enter does once the prompt is closed).
namespace vorn::tui {

template <class Prompt>
Cmd cancelPrompt(Model& m, const Key&) {
  Prompt::close(m);
  Prompt::field(m).clear();
  Prompt::changed(m);
  return {};
}

template <class Prompt>
Cmd submitPrompt(Model& m, const Key&) {
  Prompt::close(m);
  Prompt::changed(m);
  return Prompt::submit(m);
}

template <class Prompt>
Cmd erasePromptCharacter(Model& m, const Key&) {
  dropLastCharacter(Prompt::field(m));
  Prompt::changed(m);
  return {};
}

template <class Prompt>
Cmd typeIntoPrompt(Model& m, const Key& k) {
  Prompt::field(m) += k.text;
  Prompt::changed(m);
  return {};
}

template <class Prompt>
ModeTable promptKeys() {
  return {.keys = {{{"esc", "ctrl+c"}, cancelPrompt<Prompt>},
                   {{"enter"}, submitPrompt<Prompt>},
                   {{"backspace"}, erasePromptCharacter<Prompt>}},
          .typed = typeIntoPrompt<Prompt>};
}

}  // namespace vorn::tui
