/*
 * Pins the exact text that ciWorkflow fills from its templates, along with the helpers around it:
 * name patterns, token name clean-up and absolute paths. The two constants hold the expected YAML
 * without an image, and the tests append the lines that vary, so a changed template must be
 * matched here down to the indentation. The tests share no state; only the path test depends on
 * the process, through its working directory.
 */
#include "cmd/shared/ci_workflow.h"

#include "base/files.h"
#include "base/text.h"

#include <filesystem>

#include <gtest/gtest.h>

namespace vorn::cmd {
namespace {

constexpr const char* deployForShop =
    "name: Deploy to Ambrel-Forge\n"
    "on:\n"
    "  push:\n"
    "    branches: [feature/x]\n"
    "jobs:\n"
    "  deploy:\n"
    "    runs-on: ubuntu-latest\n"
    "    steps:\n"
    "      - uses: actions/checkout@v4\n"
    "      - uses: ambrel-forge/deploy-action@v1\n"
    "        with:\n"
    "          token: ${{ secrets.VORN_TOKEN }}\n"
    "          project: shop\n";

// Stops before the preview line, because an image line goes in front of that one; the tests append
// both in order.
constexpr const char* previewHead =
    "name: Preview\n"
    "on:\n"
    "  pull_request:\n"
    "    types: [opened, synchronize, reopened, closed]\n"
    "permissions:\n"
    "  contents: read\n"
    "  pull-requests: write\n"
    "jobs:\n"
    "  preview:\n"
    "    runs-on: ubuntu-latest\n"
    "    steps:\n"
    "      - uses: actions/checkout@v4\n"
    "        if: github.event.action != 'closed'\n"
    "      - uses: ambrel-forge/deploy-action@v1\n"
    "        with:\n"
    "          token: ${{ secrets.VORN_TOKEN }}\n"
    "          project: shop\n";

TEST(CiWorkflow, DeployWorkflowWithAndWithoutImage) {
  EXPECT_EQ(ciWorkflow(deployWorkflow, "shop", "feature/x", ""), deployForShop);
  EXPECT_EQ(ciWorkflow(deployWorkflow, "shop", "feature/x", "nginx:1.31"),
            std::string(deployForShop) + "          image: nginx:1.31\n");
}

TEST(CiWorkflow, PreviewWorkflowPutsTheImageBeforePreview) {
  EXPECT_EQ(ciWorkflow(previewWorkflow, "shop", "main", ""), std::string(previewHead) + "          preview: true\n");
  EXPECT_EQ(ciWorkflow(previewWorkflow, "shop", "main", "registry/app@sha256:ab"),
            std::string(previewHead) + "          image: registry/app@sha256:ab\n          preview: true\n");
}

TEST(CiWorkflow, InsertedValuesAreNotFilledAgain) {
  // One pass over the text: the first @A@ becomes @B@ and stays so. Replacing key by key would
  // turn that into b as well and give "b b b@". The spare @ at the end is kept and starts no new
  // placeholder.
  EXPECT_EQ(text::fillPlaceholders("@A@ @B@ @A@@", {{"@A@", "@B@"}, {"@B@", "b"}}), "@B@ b @B@@");
  EXPECT_EQ(ciWorkflow("@PROJECT@/@BRANCH@", "@BRANCH@", "@PROJECT@", ""), "@BRANCH@/@PROJECT@");
}

TEST(CiWorkflow, NamePatterns) {
  struct Case {
    const Pattern& pattern;
    std::string value;
    bool matches;
  };
  const Case cases[] = {
      {projectNameRe(), "my.project_1", true}, {projectNameRe(), "A-b", true},
      {projectNameRe(), "-shop", false},       {projectNameRe(), ".shop", false},
      {projectNameRe(), "_shop", false},       {projectNameRe(), "my/shop", false},
      {projectNameRe(), "my shop", false},     {projectNameRe(), "", false},
      {branchNameRe(), "feature/login", true}, {branchNameRe(), "/main", false},
      {branchNameRe(), "main branch", false},  {imageRefRe(), "ghcr.io/org/app:1.2@sha256:ab", true},
      {imageRefRe(), ":latest", false},        {imageRefRe(), "app;rm", false},
  };
  for (const Case& c : cases) EXPECT_EQ(c.pattern.matches(c.value), c.matches) << c.value;
}

TEST(CiWorkflow, TokenNameSafeTurnsEachOtherCharacterIntoOneHyphen) {
  EXPECT_EQ(tokenNameSafe("My App.v2_x-y"), "My-App.v2_x-y");
  // Characters are counted, not bytes: ö and ß take two bytes each in UTF-8 but give one hyphen
  // each.
  EXPECT_EQ(tokenNameSafe("Größe"), "Gr--e");
  EXPECT_EQ(tokenNameSafe("日本"), "--");
  // A byte that is not valid UTF-8 counts as one character. The literal is split because the b
  // would otherwise be read as another hex digit of the escape.
  EXPECT_EQ(tokenNameSafe("a\xff" "b"), "a-b");
}

TEST(CiWorkflow, AbsolutePathIsCleaned) {
  std::string cwd = std::filesystem::current_path().string();
  EXPECT_EQ(files::absolutePath("."), cwd);
  // A relative path is joined to the working directory, "a/.." cancels out, and the double and
  // trailing slashes go. Only the root keeps its final slash.
  EXPECT_EQ(files::absolutePath("a/../b//c/"), cwd + "/b/c");
  EXPECT_EQ(files::absolutePath("/x/./y/"), "/x/y");
  EXPECT_EQ(files::absolutePath("/"), "/");
  EXPECT_EQ(mustAbs("/x/../y"), "/y");
}

}  // namespace
}  // namespace vorn::cmd
