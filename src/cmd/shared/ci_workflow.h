#pragma once

#include <string>
#include <string_view>

#include "base/pattern.h"

// The GitHub workflows that deploy a repository and preview its pull
// requests, with the checks of the values filled into them. Shared by
// `ci github` and the starter generator.
namespace vorn::cmd {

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
const Pattern& projectNameRe();
const Pattern& branchNameRe();
const Pattern& imageRefRe();

// absolutePath, or the path unchanged when it cannot be worked out.
std::string mustAbs(const std::string& path);

// The text with every character that is not an ASCII letter, digit, "-",
// "." or "_" replaced by one "-" (a multi-byte character, and each byte
// that is no valid UTF-8, counts as one character).
std::string tokenNameSafe(std::string_view text);

}  // namespace vorn::cmd
