/*
 * Fills command templates from the selected row and turns command output or ready cells into a
 * ViewState. parseView yields a header with keyed rows when the first kept line passes isHeader,
 * else plain text, while tableView pads the columns itself. expand is the way back: it puts a
 * row's keys into the arguments of the next command, and throws rather than pass on one that would
 * be misread.
 */
#include "tui/state/data_views.h"

#include <utf8proc.h>

#include <algorithm>

#include "base/error.h"
#include "base/text.h"
#include "tui/state/chars.h"
#include "tui/state/files.h"
#include "tui/state/visible.h"

namespace vorn::tui {

namespace {

constexpr int kColumnGap = 2;

bool contains(const std::string& s, std::string_view part) { return s.find(part) != std::string::npos; }

std::string trimEndBlanks(std::string s) {
  // For a line of blanks only, npos + 1 wraps to 0 and the whole string goes.
  s.erase(s.find_last_not_of(' ') + 1);
  return s;
}

// A row key standing as an argument of its own that begins with "-" would
// reach the command as a flag.
void refuseFlagLike(const std::string& templ, const std::string& filled) {
  // Looks at the template too, so a flag written there on purpose passes: with key "-x", "{row}"
  // is refused but "--name={row}" is not.
  bool rowFirst = templ.starts_with("{row}") || templ.starts_with("{row2}");
  if (rowFirst && filled.starts_with("-")) {
    throw Error(text::quoted(filled) + " begins with \"-\" and would be read as a flag: run the command from the "
                "palette instead");
  }
}

std::string tableLine(const std::vector<std::string>& cells, const std::vector<size_t>& widths) {
  std::string line;
  // Cells beyond the header's columns are left out of the line.
  const size_t count = std::min(cells.size(), widths.size());
  for (size_t i = 0; i < count; ++i) {
    line += cells[i];
    // Each width must be at least its cell's count, or the unsigned subtraction wraps; tableView
    // measures all rows first. "api" in a width of 5 gets 5 - 3 + 2 = 4 blanks.
    if (i + 1 < count) line += std::string(widths[i] - text::codePointCount(cells[i]) + kColumnGap, ' ');
  }
  return trimEndBlanks(std::move(line));
}

}  // namespace

std::vector<std::string> expand(const Model& m, const std::vector<std::string>& args) {
  const std::string key = rowKey(m);
  const std::string key2 = rowKey2(m);
  std::vector<std::string> filled;
  // Runs over all arguments before any is filled, so a missing row is reported as such and not as
  // the bad file name that remoteFile would see in an empty key.
  for (const std::string& arg : args) {
    if ((contains(arg, "{row}") && key.empty()) || (contains(arg, "{row2}") && key2.empty()) ||
        (contains(arg, "{file}") && key.empty())) {
      throw Error("select a row first");
    }
  }
  for (const std::string& arg : args) {
    // remoteFile throws on a key that is no plain file name, so it is called only where {file} is
    // used; other views may have keys holding "/".
    std::string file = contains(arg, "{file}") ? remoteFile(m, key) : "";
    std::string value = text::fillPlaceholders(arg, {{"{dir}", remoteDir(m)},
                                                     {"{dest}", remoteDest(m)},
                                                     {"{file}", file},
                                                     {"{project}", m.project.name},
                                                     {"{app}", m.app.appName},
                                                     {"{row2}", key2},
                                                     {"{row}", key}});
    refuseFlagLike(arg, value);
    filled.push_back(std::move(value));
  }
  return filled;
}

ViewState parseView(const std::string& name, const std::string& out, ErrorPtr err) {
  std::string_view rest = out;
  while (!rest.empty() && rest.back() == '\n') rest.remove_suffix(1);
  std::vector<std::string> kept;
  if (!rest.empty()) {
    for (const std::string& line : text::split(rest, "\n")) {
      std::string trimmed = text::trimSpace(line);
      // Trimming serves only the test. The line is kept with its leading blanks, since cutting
      // them would shift its columns against the header.
      if (!trimmed.empty() && !trimmed.starts_with("---")) kept.push_back(line);
    }
  }
  ViewState state{.name = name, .err = err};
  // Output that came with an error stays plain text, even if it starts like a table.
  if (!err && !kept.empty() && isHeader(kept.front())) {
    state.header = trimEndBlanks(kept.front());
    // Rows keep their trailing blanks: a file name may end in one.
    for (size_t i = 1; i < kept.size(); ++i) state.rows.push_back(ViewRow{.text = kept[i], .key = textKey(kept[i])});
  } else {
    for (std::string& line : kept) state.text.push_back(trimEndBlanks(std::move(line)));
  }
  return state;
}

bool isHeader(const std::string& line) {
  std::vector<std::string> fields = splitWords(line);
  if (fields.size() < 2) return false;
  bool capitals = true;
  text::forEachCodePoint(fields.front(), [&capitals](int32_t cp) {
    // Digits and signs fail as well: "NAME SIZE" is a header, "CPU% USED" is not.
    if (cp != '(' && cp != ')' && (cp < 0 || !utf8proc_isupper(cp))) capitals = false;
  });
  return capitals;
}

std::string textKey(const std::string& line) {
  for (const std::string& field : splitWords(line)) {
    // "* prod=eu" gives "prod"; without "=" find returns npos and substr keeps the whole field.
    if (field != "*") return field.substr(0, field.find('='));
  }
  return "";
}

ViewState tableView(const std::string& name, const std::vector<std::string>& header,
                    const std::vector<std::vector<std::string>>& rows) {
  ViewState state{.name = name};
  if (rows.empty()) {
    // An empty table gets neither header nor rows, only this text.
    state.text = {"Nothing here."};
    return state;
  }
  std::vector<size_t> widths;
  for (const std::string& cell : header) widths.push_back(text::codePointCount(cell));
  for (const std::vector<std::string>& row : rows) {
    for (size_t i = 0; i < row.size() && i < widths.size(); ++i) {
      widths[i] = std::max(widths[i], text::codePointCount(row[i]));
    }
  }
  state.header = tableLine(header, widths);
  for (const std::vector<std::string>& row : rows) {
    // Keys are the raw cells, free of padding, and key2 is set even when the header has no second
    // column.
    state.rows.push_back(ViewRow{.text = tableLine(row, widths),
                                 .key = row.empty() ? "" : row[0],
                                 .key2 = row.size() < 2 ? "" : row[1]});
  }
  return state;
}

}  // namespace vorn::tui
