/*
 * Draws the current data view in one of three shapes: an error, a table when there is a header, or
 * plain lines. renderView and renderViewKept test the same two fields, so a change to the choice
 * in one belongs in the other too.
 */
#include "tui/views/data_view.h"

#include <algorithm>

#include "tui/draw/layout.h"
#include "tui/draw/screen_text.h"
#include "tui/draw/style.h"
#include "tui/state/visible.h"

namespace vorn::tui {

namespace {

// Needs vw.err to be set. Its message is drawn when the view holds no text; otherwise the text
// takes its place.
Lines failedView(const ViewState& vw) {
  Lines lines;
  if (vw.text.empty()) lines.push_back(styled(Style::err, screenText(vw.err->message())));
  for (const std::string& line : vw.text) lines.push_back(styled(Style::err, screenText(line)));
  return lines;
}

// The header and a window of tableRoom() rows that holds the selected one.
Lines tableRows(const Model& m) {
  Lines lines{styled(Style::dim, "  " + screenText(m.vw.header))};
  const std::vector<ViewRow> shown = visibleRows(m);
  const int count = static_cast<int>(shown.size());
  // Returning here also keeps the upper bound of the clamp below from falling under 0.
  if (count == 0) {
    lines.push_back(styled(Style::dim, "  no match"));
    return lines;
  }
  // The row drawn as selected is the one the actions take.
  const int cursor = std::clamp(m.vw.cursor, 0, count - 1);
  const int rows = tableRoom(m);
  const int start = windowTop(m);
  // With 12 rows, start 5 and room for 10, rows 5 to 11 are drawn.
  for (int i = start; i < count && i < start + rows; ++i) {
    const std::string text = screenText(shown[static_cast<size_t>(i)].text);
    lines.push_back(i == cursor ? styled(Style::selected, "› " + text) : "  " + text);
  }
  return lines;
}

Lines plainText(const Model& m) {
  Lines lines;
  for (const std::string& line : m.vw.text) {
    if (match(m, line)) lines.push_back(screenText(line));
  }
  // A filter that matches nothing leaves the body empty; this note is for a view with no text at
  // all.
  if (m.vw.text.empty() && !m.loading) lines.push_back(styled(Style::dim, "Nothing here."));
  return lines;
}

}  // namespace

Lines renderView(const Model& m) {
  if (m.vw.err) return failedView(m.vw);
  if (!m.vw.header.empty()) return tableRows(m);
  return plainText(m);
}

BodyKept renderViewKept(const Model& m) {
  return !m.vw.err && !m.vw.header.empty() ? BodyKept::last : BodyKept::first;
}

}  // namespace vorn::tui
