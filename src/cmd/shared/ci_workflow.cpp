/*
 * Holds two GitHub workflow templates and fills in their placeholders, next to the patterns and
 * helpers for the values involved. ciWorkflow inserts values unchecked and unquoted, so callers
 * have to match them against the patterns first.
 */
#include "cmd/shared/ci_workflow.h"

#include <fmt/format.h>

#include "base/error.h"
#include "base/files.h"
#include "base/text.h"

namespace vorn::cmd {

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

// The closed event skips only the checkout; the deploy action still runs then, which lets it
// remove the preview.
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

std::string ciWorkflow(std::string_view workflow, const std::string& project, const std::string& branch,
                       const std::string& image) {
  // Brings its own ten-space indent and line break, because @IMAGE@ starts a line in both
  // templates. An empty image thus leaves no blank line behind.
  std::string imageLine = image.empty() ? "" : fmt::format("          image: {}\n", image);
  return text::fillPlaceholders(workflow, {{"@PROJECT@", project}, {"@BRANCH@", branch}, {"@IMAGE@", imageLine}});
}

const Pattern& projectNameRe() {
  // The first character must be a letter or digit, so an empty name and one like "-x" both fail.
  static const Pattern pattern("^[A-Za-z0-9][A-Za-z0-9._-]*$");
  return pattern;
}

const Pattern& branchNameRe() {
  // Also allows "/", so "feature/login" passes here but not as a project name.
  static const Pattern pattern("^[A-Za-z0-9][A-Za-z0-9._/-]*$");
  return pattern;
}

const Pattern& imageRefRe() {
  static const Pattern pattern("^[A-Za-z0-9][A-Za-z0-9._/:@-]*$");
  return pattern;
}

std::string mustAbs(const std::string& path) {
  try {
    return files::absolutePath(path);
  } catch (const Error&) {
    return path;
  }
}

std::string tokenNameSafe(std::string_view text) {
  std::string safe;
  text::forEachCodePoint(text, [&safe](int32_t c) {
    bool kept = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' ||
                c == '.' || c == '_';
    // The cast loses nothing, since kept characters are all ASCII.
    safe += kept ? static_cast<char>(c) : '-';
  });
  return safe;
}

}  // namespace vorn::cmd
