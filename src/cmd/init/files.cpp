/*
 * Works out the starter's files in memory, as a map from path to text, from shared templates and
 * the chosen starter. Placeholders are filled in stages: the README helpers insert the CI section
 * and the project, and initFiles fills in the app's name and port last.
 */
#include "cmd/init/files.h"

#include <utf8proc.h>

#include "base/text.h"
#include "cmd/shared/ci_workflow.h"

namespace vorn::cmd {

namespace {

constexpr size_t maxNameLength = 40;

std::string trimHyphens(std::string_view text) {
  size_t first = text.find_first_not_of('-');
  if (first == std::string_view::npos) return "";
  return std::string(text.substr(first, text.find_last_not_of('-') - first + 1));
}

// Both placeholders are set in either case, so that none stays in the text: with a project the
// note becomes empty, without one it explains <project>.
text::Placeholders projectPlaceholders(const std::string& project) {
  if (!project.empty()) return {{"@PROJECT@", project}, {"@PROJECTNOTE@", ""}};
  return {{"@PROJECT@", "<project>"},
          {"@PROJECTNOTE@",
           "`<project>` is the name of an existing Ambrel-Forge project (list yours with\n"
           "`vornctl projects list`).\n\n"}};
}

std::string ciSection(const std::string& project) {
  return std::string(templateFile(project.empty() ? "readme/ci-no-project.md" : "readme/ci-project.md"));
}

}  // namespace

// "My App_2!" becomes "my-app-2-" in the loop and "my-app-2" after trimming. Accented letters
// count as separators, and so does a negative c, which skips the lower-casing.
std::string initSafeName(std::string_view text) {
  std::string name;
  bool lastWasAlnum = false;
  text::forEachCodePoint(text, [&](int32_t c) {
    if (c >= 0) c = utf8proc_tolower(c);
    if ((c >= 'a' && c <= 'z') || (c >= '0' && c <= '9')) {
      name += static_cast<char>(c);
      lastWasAlnum = true;
    } else if (lastWasAlnum) {
      name += '-';
      lastWasAlnum = false;
    }
  });
  name = trimHyphens(name);
  // The cut can fall right behind a hyphen, so the ends are trimmed again.
  if (name.size() > maxNameLength) name = trimHyphens(name.substr(0, maxNameLength));
  return name.empty() ? "my-app" : name;
}

std::string initReadmeFor(const std::string& project) {
  // The CI section goes in first, so that project placeholders inside it are filled by the next
  // step.
  std::string readme = text::fillPlaceholders(templateFile("readme/language.md"), {{"@CI@", ciSection(project)}});
  return text::fillPlaceholders(readme, projectPlaceholders(project));
}

std::string agentReadmeFor(const std::string& body, const std::string& project) {
  return text::fillPlaceholders(body + "\n## Deploy from CI\n\n" + ciSection(project), projectPlaceholders(project));
}

InitFileMap initFiles(const std::string& name, const std::string& project, const InitTemplate& starter) {
  const text::Placeholders names = {{"@NAME@", name}, {"@PORT@", std::to_string(starter.port)}};
  InitFileMap files;
  files[".gitignore"] = templateFile("shared/gitignore");
  files[".pre-commit-config.yaml"] = templateFile("shared/pre-commit-config.yaml");
  files["vorn.toml"] =
      text::fillPlaceholders(starter.vornToml.empty() ? templateFile("shared/vorn.toml") : starter.vornToml, names);
  files["Dockerfile"] = starter.dockerfile;
  files[".dockerignore"] = starter.ignore;
  files["README.md"] = text::fillPlaceholders(
      starter.readme.empty() ? initReadmeFor(project) : agentReadmeFor(starter.readme, project), names);
  if (!project.empty()) {
    files[".github/workflows/deploy.yml"] = ciWorkflow(deployWorkflow, project, "main", "");
    files[".github/workflows/preview.yml"] = ciWorkflow(previewWorkflow, project, "main", "");
  }
  // Coming last, a starter's own file replaces a shared one of the same path. Placeholders are
  // filled in its text, not in its path.
  for (const auto& [file, text] : starter.source) files[file] = text::fillPlaceholders(text, names);
  return files;
}

}  // namespace vorn::cmd
