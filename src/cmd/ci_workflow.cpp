/*
 * Holds the workflow templates and the helpers that turn checked values, paths and names into
 * text. Templates are filled by one scan that copies text and swaps placeholders, so an inserted
 * value cannot trigger a second replacement. The patterns limit what may be inserted, but
 * ciWorkflow does not apply them: callers have to check first. Path and token name helpers work on
 * text and do not need the path to exist.
 */
#include "cmd/ci_workflow.h"

#include <filesystem>

#include <fmt/format.h>
#include <utf8proc.h>

#include "base/error.h"
#include "base/files.h"

namespace vorn::cmd {

// @IMAGE@ starts at the left edge because its value brings its own indentation and newline; an
// empty value leaves no blank line.
const std::string_view deployWorkflow = R"yaml(name: Deploy to Ambrel-Forge
on:
  push:
    branches: [@BRANCH@]
jobs:
  deploy:
    runs-on: ubuntu-latest
    steps:
      - uses: actions/checkout@v4
      - uses: ambrel-forge/deploy-action@v1
        with:
          token: ${{ secrets.VORN_TOKEN }}
          project: @PROJECT@
@IMAGE@)yaml";

// The checkout is skipped for a closed pull request, while the deploy action still runs for that
// event.
const std::string_view previewWorkflow = R"yaml(name: Preview
on:
  pull_request:
    types: [opened, synchronize, reopened, closed]
permissions:
  contents: read
  pull-requests: write
jobs:
  preview:
    runs-on: ubuntu-latest
    steps:
      - uses: actions/checkout@v4
        if: github.event.action != 'closed'
      - uses: ambrel-forge/deploy-action@v1
        with:
          token: ${{ secrets.VORN_TOKEN }}
          project: @PROJECT@
@IMAGE@          preview: true
)yaml";

std::string fillPlaceholders(std::string_view text, const Placeholders& values) {
  std::string filled;
  filled.reserve(text.size());
  size_t pos = 0;
  while (pos < text.size()) {
    bool replaced = false;
    for (const auto& [placeholder, value] : values) {
      // An empty placeholder would match everywhere without moving pos, and the loop would never
      // end. The first match in list order wins.
      if (!placeholder.empty() && text.substr(pos, placeholder.size()) == placeholder) {
        filled += value;
        pos += placeholder.size();
        replaced = true;
        break;
      }
    }
    if (!replaced) filled += text[pos++];
  }
  return filled;
}

std::string ciWorkflow(std::string_view workflow, const std::string& project, const std::string& branch,
                       const std::string& image) {
  // The ten spaces line the input up with "project:" in both templates.
  std::string imageLine = image.empty() ? "" : fmt::format("          image: {}\n", image);
  return fillPlaceholders(workflow, {{"@PROJECT@", project}, {"@BRANCH@", branch}, {"@IMAGE@", imageLine}});
}

const std::regex& projectNameRe() {
  // Compiled on the first call and reused. "my-app.v2" matches; "-app" and "a/b" do not.
  static const std::regex pattern("^[A-Za-z0-9][A-Za-z0-9._-]*$");
  return pattern;
}

const std::regex& branchNameRe() {
  static const std::regex pattern("^[A-Za-z0-9][A-Za-z0-9._/-]*$");
  return pattern;
}

const std::regex& imageRefRe() {
  static const std::regex pattern("^[A-Za-z0-9][A-Za-z0-9._/:@-]*$");
  return pattern;
}

std::string absolutePath(const std::string& path) {
  // Works on the text only, so symbolic links are not resolved: "/a/./b/../c/" becomes "/a/c/" and
  // then "/a/c". The length test below keeps the root "/" from being emptied.
  std::filesystem::path result(path);
  if (result.is_relative()) {
    std::error_code error;
    std::filesystem::path cwd = std::filesystem::current_path(error);
    if (error) throw Error(fmt::format("getwd: {}", files::systemError(error.value())));
    result = cwd / result;
  }
  std::string cleaned = result.lexically_normal().string();
  while (cleaned.size() > 1 && cleaned.back() == '/') cleaned.pop_back();
  return cleaned;
}

std::string mustAbs(const std::string& path) {
  try {
    return absolutePath(path);
  } catch (const Error&) {
    return path;
  }
}

void forEachCodePoint(std::string_view text, const std::function<void(int32_t)>& visit) {
  const auto* bytes = reinterpret_cast<const utf8proc_uint8_t*>(text.data());
  auto remaining = static_cast<utf8proc_ssize_t>(text.size());
  while (remaining > 0) {
    utf8proc_int32_t c = -1;
    utf8proc_ssize_t length = utf8proc_iterate(bytes, remaining, &c);
    // Steps over a single bad byte, so the loop moves on and ends for malformed input too.
    if (length <= 0) {
      length = 1;
      c = -1;
    }
    visit(c);
    bytes += length;
    remaining -= length;
  }
}

std::string tokenNameSafe(std::string_view text) {
  std::string safe;
  forEachCodePoint(text, [&safe](int32_t c) {
    // Only ASCII values are kept, so the cast to char loses nothing; the -1 for a bad byte becomes
    // "-".
    bool kept = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' ||
                c == '.' || c == '_';
    safe += kept ? static_cast<char>(c) : '-';
  });
  return safe;
}

}  // namespace vorn::cmd
