/*
 * Builds the top line from left to right, leaving out the organisation and the balance while they
 * are empty. Names go through screenText before styled, because the other order would turn the
 * style's own escape sequences into visible text.
 */
#include "tui/draw/header.h"

#include "tui/draw/screen_text.h"
#include "tui/draw/style.h"

namespace vorn::tui {

namespace {

std::string breadcrumb(const Model& m) {
  switch (m.screen) {
    case Screen::projects:
      return "› projects";
    case Screen::apps:
      return "› " + screenText(m.project.name);
    case Screen::app:
      return "› " + screenText(m.project.name) + " › " + screenText(m.app.appName);
  }
  return {};
}

}  // namespace

std::string header(const Model& m) {
  std::string line = styled(Style::title, "vornctl");
  if (!m.org.empty()) line += "  " + screenText(m.org);
  if (!m.balance.empty()) line += styled(Style::dim, "  balance ") + screenText(m.balance);
  return line + styled(Style::dim, "  " + breadcrumb(m));
}

}  // namespace vorn::tui
