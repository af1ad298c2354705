#pragma once

#include <cstdint>
#include <functional>
#include <regex>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

// The GitHub workflows that deploy a repository and preview its pull
// requests, with the checks of the values filled into them. Shared by
// `ci github` and the starter generator.
namespace vorn::cmd {

// Placeholder → value, tried in this order at each position of a text.
using Placeholders = std::vector<std::pair<std::string, std::string>>;

// The text with every placeholder replaced in one left-to-right pass:
// inserted values are not searched again.
std::string fillPlaceholders(std::string_view text, const Placeholders& values);

// Deploys on every push to @BRANCH@.
extern const std::string_view deployWorkflow;
// Gives every pull request a preview and removes it when the pull request
// closes; it has no @BRANCH@.
extern const std::string_view previewWorkflow;

// The workflow with @PROJECT@, @BRANCH@ and @IMAGE@ filled in; an empty
// image leaves out the workflow's image input line.
std::string ciWorkflow(std::string_view workflow, const std::string& project, const std::string& branch,
                       const std::string& image);

// Patterns of a project name, a branch name and an image reference.
const std::regex& projectNameRe();
const std::regex& branchNameRe();
const std::regex& imageRefRe();

// The path made absolute against the working folder and cleaned of ".",
// ".." and repeated or trailing separators. Throws when the working folder
// cannot be read.
std::string absolutePath(const std::string& path);

// absolutePath, or the path unchanged when it cannot be worked out.
std::string mustAbs(const std::string& path);

// Calls visit with each code point of a UTF-8 text in order, and with -1
// for each byte that is no valid UTF-8.
void forEachCodePoint(std::string_view text, const std::function<void(int32_t)>& visit);

// The text with every character that is not an ASCII letter, digit, "-",
// "." or "_" replaced by one "-" (a multi-byte character, and each byte
// that is no valid UTF-8, counts as one character).
std::string tokenNameSafe(std::string_view text);

}  // namespace vorn::cmd
