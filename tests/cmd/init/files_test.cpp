/*
 * Checks the starter files in memory: initFiles takes an app name, a project that may be empty and
 * a template, and returns a map from path to text. Some tests walk through all templates and look
 * for properties they share, such as no open placeholder and a vorn.toml that parses. Others
 * compare exact texts, filling the same expected text with the values of each starter. An empty
 * project means no workflow files and <project> in the instructions, so several tests cover both
 * forms.
 */
#include "cmd/init/files.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <sstream>

#include "base/text.h"
#include "cmd/shared/ci_workflow.h"
#include "projectfile/parse.h"

namespace vorn::cmd {
namespace {

using ::testing::ContainsRegex;
using ::testing::ElementsAreArray;
using ::testing::HasSubstr;
using ::testing::Not;

// The paths come out in the order of the map. The tests compare them with a sorted std::set, so
// that order has to be the plain string order.
std::vector<std::string> paths(const InitFileMap& files) {
  std::vector<std::string> result;
  for (const auto& entry : files) result.push_back(entry.first);
  return result;
}

TEST(InitSafeName, DerivesAnAppNameFromAFolderName) {
  // Letters are lower-cased, each run of other characters becomes one hyphen, and hyphens at the
  // ends go away: "My Cool_App!" gives "my-cool-app". In "Café Bar" the é and the space are one
  // run, hence "caf-bar". When nothing is left the name is "my-app". The result is cut to 40
  // characters, and a hyphen that the cut leaves at the end is removed too: 39 x's and "-yz" give
  // 39 x's.
  const std::pair<std::string, std::string> cases[] = {
      {"My Cool_App!", "my-cool-app"},
      {"__", "my-app"},
      {"", "my-app"},
      {"Ωμέγα", "my-app"},
      {"--a--b--", "a-b"},
      {"Café Bar", "caf-bar"},
      {"\xe2\x84\xaa" "elvin", "kelvin"},  // the Kelvin sign lower-cases to k
      {"bad\xff" "byte", "bad-byte"},
      {std::string(50, 'x'), std::string(40, 'x')},
      {std::string(39, 'x') + "-yz", std::string(39, 'x')},  // no hyphen left at the cut
  };
  for (const auto& [folder, name] : cases) EXPECT_EQ(initSafeName(folder), name) << folder;
}

TEST(InitFiles, EachStarterWritesItsFiles) {
  // Written for every starter, whatever its language.
  const std::vector<std::string> common = {".dockerignore", ".gitignore", ".pre-commit-config.yaml", "Dockerfile",
                                           "README.md", "vorn.toml"};
  const std::map<std::string, std::vector<std::string>> own = {
      {"static", {"healthz", "index.html"}},
      {"go", {"go.mod", "main.go"}},
      {"python", {"app.py"}},
      {"node", {"package.json", "server.js"}},
      {"agent-anthropic", {"agent.py", "requirements.txt", "server.py"}},
      {"agent-openai", {"agent.py", "requirements.txt", "server.py"}},
      {"agent-langgraph", {"agent.py", "requirements.txt", "server.py"}},
  };
  // The loop below visits only the starters listed above, so without this check a new template
  // would go untested. Add its files to the table when one is added.
  ASSERT_EQ(initTemplates().size(), own.size());
  std::vector<std::string> keys;
  for (const auto& entry : initTemplates()) keys.push_back(entry.first);
  // The keys must come in the order of the template map.
  EXPECT_EQ(initTemplateKeys(), keys);
  for (const auto& [key, files] : own) {
    // The set merges both lists and sorts them, which gives the order that paths() is expected to
    // return.
    std::set<std::string> expected(common.begin(), common.end());
    expected.insert(files.begin(), files.end());
    EXPECT_THAT(paths(initFiles("app", "", initTemplates().at(key))), ElementsAreArray(expected)) << key;
    // A project adds these two files and changes no other path.
    expected.insert({".github/workflows/deploy.yml", ".github/workflows/preview.yml"});
    EXPECT_THAT(paths(initFiles("app", "p", initTemplates().at(key))), ElementsAreArray(expected)) << key;
  }
}

TEST(InitFiles, NoPlaceholderIsLeftOpen) {
  for (const auto& [key, starter] : initTemplates()) {
    // Both forms are tried because the texts differ with and without a project, and a placeholder
    // may occur in just one of them.
    for (const std::string project : {"", "p"}) {
      for (const auto& [path, text] : initFiles("app", project, starter)) {
        // Placeholders in the templates are capital letters between two @ signs, such as @NAME@.
        EXPECT_THAT(text, Not(ContainsRegex("@[A-Z]+@"))) << key << " " << path;
      }
    }
  }
}

TEST(InitFiles, EveryStartersVornTomlParses) {
  for (const auto& [key, starter] : initTemplates()) {
    std::istringstream in(initFiles("app", "p", starter).at("vorn.toml"));
    // Declared outside the macro so that the parsed result can be checked afterwards.
    projectfile::VornConfig config;
    EXPECT_NO_THROW(config = projectfile::parse(in)) << key;
    EXPECT_EQ(config.app.name, "app") << key;
    // The message is built only when the check fails, that is when there is a warning, so front()
    // is not called on an empty list.
    EXPECT_TRUE(config.warnings.empty()) << key << ": " << config.warnings.front();
  }
}

TEST(InitFiles, DefaultVornTomlHasTheStartersPort) {
  // Only the port differs between the four language starters. The whole file is compared, so a
  // change to any line of the template has to be repeated here.
  const std::string expected =
      "[app]\n"
      "name = \"shop-web\"\n"
      "\n"
      "[deploy]\n"
      "cpu = 1\n"
      "memory_mb = 256\n"
      "port = {PORT}\n"
      "health_path = \"/healthz\"\n"
      "\n"
      "[env]\n"
      "LOG_LEVEL = \"info\"\n";
  for (const auto& [key, port] : std::map<std::string, std::string>{
           {"static", "80"}, {"go", "8080"}, {"python", "8080"}, {"node", "8080"}}) {
    EXPECT_EQ(initFiles("shop-web", "", initTemplates().at(key)).at("vorn.toml"),
              text::fillPlaceholders(expected, {{"{PORT}", port}}))
        << key;
  }
}

TEST(InitFiles, AgentVornTomlRefersToSecrets) {
  // {MODEL} has no line break of its own because the value brings it along. An empty value thus
  // leaves no blank line between LOG_LEVEL and the comment that follows. {KEY} is the name of the
  // environment variable and also of the project secret it refers to.
  const std::string expected =
      "[app]\n"
      "name = \"bot\"\n"
      "\n"
      "[deploy]\n"
      "cpu = 1\n"
      "memory_mb = 512\n"
      "port = 8080\n"
      "health_path = \"/healthz\"\n"
      "# Asleep and free while nothing happens; the next webhook wakes it.\n"
      "scale_to_zero = true\n"
      "\n"
      "[env]\n"
      "LOG_LEVEL = \"info\"\n"
      "{MODEL}"
      "# Your own model key and the webhook secret, from project secrets:\n"
      "#   vornctl secrets set {KEY} --project <project>\n"
      "#   vornctl secrets set WEBHOOK_SECRET --project <project>\n"
      "{KEY} = \"secret:{KEY}\"\n"
      "WEBHOOK_SECRET = \"secret:WEBHOOK_SECRET\"\n"
      "\n"
      "# Run the agent on a schedule as well (costs nothing between runs):\n"
      "# [[jobs]]\n"
      "# name = \"daily\"\n"
      "# schedule = \"0 7 * * *\"\n"
      "# timezone = \"Europe/Berlin\"\n"
      "# command = \"python server.py run 'Summarise what happened yesterday.'\"\n";
  // modelLine is a whole line with its line break, or empty for a starter that sets no model.
  struct Case {
    std::string key, keyName, modelLine;
  };
  const Case cases[] = {
      {"agent-anthropic", "ANTHROPIC_API_KEY", "MODEL = \"claude-sonnet-5-5\"\n"},
      {"agent-openai", "OPENAI_API_KEY", ""},
      {"agent-langgraph", "ANTHROPIC_API_KEY", "MODEL = \"anthropic:claude-sonnet-5-5\"\n"},
  };
  for (const Case& c : cases) {
    // Given a project, the comments still say <project>.
    EXPECT_EQ(initFiles("bot", "shop", initTemplates().at(c.key)).at("vorn.toml"),
              text::fillPlaceholders(expected, {{"{MODEL}", c.modelLine}, {"{KEY}", c.keyName}}))
        << c.key;
  }
}

// Compares the table of agent starters with fixed values and then checks that those values reach
// the generated files. The versions in the requirements are pinned, so raising one means changing
// it here as well.
TEST(InitFiles, AgentStarters) {
  struct Case {
    std::string key, title, keyName, model, requirements;
  };
  const Case cases[] = {
      {"agent-anthropic", "Anthropic API (Claude)", "ANTHROPIC_API_KEY", "claude-sonnet-5-5", "anthropic==2.17.0\n"},
      {"agent-openai", "OpenAI Agents SDK", "OPENAI_API_KEY", "", "openai-agents==0.26.2\n"},
      {"agent-langgraph", "LangGraph", "ANTHROPIC_API_KEY", "anthropic:claude-sonnet-5-5",
       "langgraph==1.2.25\nlangchain==1.5.2\nlangchain-anthropic==1.8.0\nlangchain-openai==1.8.6\n"},
  };
  // Together with the at() calls below, which throw for an unknown key, the equal size shows that
  // the table holds exactly these starters.
  ASSERT_EQ(agentStarters().size(), std::size(cases));
  for (const Case& c : cases) {
    const AgentStarter& starter = agentStarters().at(c.key);
    EXPECT_EQ(starter.title, c.title);
    EXPECT_EQ(starter.keyName, c.keyName);
    EXPECT_EQ(starter.model, c.model);
    EXPECT_EQ(starter.requirements, c.requirements);
    auto files = initFiles("bot", "", initTemplates().at(c.key));
    // The generated agent.py is the starter's own text with nothing but the name filled in.
    EXPECT_EQ(files.at("agent.py"), text::fillPlaceholders(starter.agent, {{"@NAME@", "bot"}}));
    EXPECT_THAT(files.at("README.md"), HasSubstr("(" + c.title + ")"));
    EXPECT_THAT(files.at("README.md"), HasSubstr("vornctl secrets set " + c.keyName + " --project <project>\n"));
    // Only the part up to the equals sign is checked; the example value after it is free to
    // change.
    EXPECT_THAT(files.at("README.md"), HasSubstr("export " + c.keyName + "="));
  }
  // The comparison in the loop would also pass if a starter had no @NAME@ in its text. This one
  // shows that the name really gets into the source.
  EXPECT_THAT(initFiles("bot", "", initTemplates().at("agent-openai")).at("agent.py"), HasSubstr("name=\"bot\""));
}

TEST(InitFiles, ReadmeWithoutProjectExplainsTheProjectAndHowToAddCi) {
  // The first paragraph is expected in the READMEs of both kinds, the part about vorn.toml is
  // looked for only in the language starter's.
  const std::string note =
      "`<project>` is the name of an existing Ambrel-Forge project (list yours with\n`vornctl projects list`).\n\n"
      "`vorn.toml` describes the deployment: size, port, health check, environment and secrets.\n"
      "Check it with `vornctl validate`.\n";
  std::string readme = initFiles("shop-web", "", initTemplates().at("go")).at("README.md");
  // Matching from the very first character fixes the title and the order of the opening sections,
  // which a plain search would not.
  EXPECT_TRUE(readme.starts_with("# shop-web\n\nA starter app for Ambrel-Forge.\n\n## Run it\n")) << readme;
  EXPECT_THAT(readme, HasSubstr("vornctl login\nvornctl deploy --project <project>\n"));
  // The closing fence in front ties the note to its place, one blank line after a code block.
  EXPECT_THAT(readme, HasSubstr("```\n\n" + note));
  EXPECT_THAT(readme, HasSubstr("## Deploy from CI\n"));
  EXPECT_THAT(readme, HasSubstr("vornctl ci github --project <project> --preview\n"));
  EXPECT_THAT(readme, HasSubstr("--set-secret"));
  EXPECT_TRUE(readme.ends_with("## Develop\n\n```sh\npre-commit install\n```\n")) << readme;

  std::string agent = initFiles("bot", "", initTemplates().at("agent-openai")).at("README.md");
  // Cuts the note where the vorn.toml part starts, which leaves the paragraph about <project> and
  // the blank line after it.
  EXPECT_THAT(agent, HasSubstr("\n\n" + note.substr(0, note.find("`vorn.toml`"))));
  EXPECT_THAT(agent, HasSubstr("```\n\n## Deploy from CI\n\n"));
  EXPECT_THAT(agent, HasSubstr("vornctl ci github --project <project> --preview\n"));
  // Agent READMEs have no Develop section, although .pre-commit-config.yaml is written for them
  // too.
  EXPECT_THAT(agent, Not(HasSubstr("## Develop")));
}

TEST(InitFiles, ReadmeWithProjectNamesIt) {
  // One language starter and one agent, since the two kinds have different READMEs.
  for (const std::string key : {"python", "agent-anthropic"}) {
    std::string readme = initFiles("shop-web", "my.shop", initTemplates().at(key)).at("README.md");
    EXPECT_THAT(readme, HasSubstr("vornctl deploy --project my.shop\n")) << key;
    // Both commands are matched as one text, so nothing may come between creating the token and
    // storing it.
    EXPECT_THAT(readme, HasSubstr("vornctl tokens create --name github --scope deploy --project my.shop\n"
                                  "gh secret set VORN_TOKEN\n"))
        << key;
    EXPECT_THAT(readme, HasSubstr("`VORN_TOKEN`")) << key;
    EXPECT_THAT(readme, Not(HasSubstr("<project>"))) << key;
    // With a project the workflows are written right away, so the README must not tell the reader
    // to create them.
    EXPECT_THAT(readme, Not(HasSubstr("vornctl ci github"))) << key;
  }
}

TEST(InitFiles, WorkflowsDeployTheProjectFromMain) {
  auto files = initFiles("app", "p", initTemplates().at("static"));
  // Expecting the output of ciWorkflow keeps init in step with that generator. A mistake inside
  // ciWorkflow would appear on both sides, so the checks below look at the text itself.
  EXPECT_EQ(files.at(".github/workflows/deploy.yml"), ciWorkflow(deployWorkflow, "p", "main", ""));
  EXPECT_EQ(files.at(".github/workflows/preview.yml"), ciWorkflow(previewWorkflow, "p", "main", ""));
  EXPECT_THAT(files.at(".github/workflows/deploy.yml"), HasSubstr("branches: [main]\n"));
  EXPECT_THAT(files.at(".github/workflows/deploy.yml"), Not(HasSubstr("image:")));
}

TEST(InitFiles, BaseImagesNameTheirRegistry) {
  // An engine without a registry to search for short names builds these too.
  const std::map<std::string, std::vector<std::string>> cases = {
      {"static", {"FROM docker.io/library/nginx:1.27-alpine"}},
      {"go", {"FROM docker.io/library/golang:1.26-alpine AS build", "FROM gcr.io/distroless/static-debian12:nonroot"}},
      {"python", {"FROM docker.io/library/python:3.13-slim"}},
      {"node", {"FROM docker.io/library/node:22-alpine"}},
      {"agent-anthropic", {"FROM docker.io/library/python:3.13.18-slim"}},
      {"agent-openai", {"FROM docker.io/library/python:3.13.18-slim"}},
      {"agent-langgraph", {"FROM docker.io/library/python:3.13.18-slim"}},
  };
  // As above, a template that is missing from the table has to fail here.
  ASSERT_EQ(initTemplates().size(), cases.size());
  for (const auto& [key, expected] : cases) {
    std::vector<std::string> from;
    for (const std::string& line : text::split(initFiles("app", "", initTemplates().at(key)).at("Dockerfile"), "\n")) {
      // Only the FROM lines are collected, in file order, so a build stage that is added, dropped
      // or moved shows up. For go that means the build stage first and the final image second.
      if (line.starts_with("FROM ")) from.push_back(line);
    }
    EXPECT_EQ(from, expected) << key;
  }
}

TEST(InitFiles, SharedFiles) {
  // The shared files are read from the node starter alone; this test does not compare the copies
  // of the other starters.
  auto files = initFiles("app", "", initTemplates().at("node"));
  EXPECT_EQ(files.at(".gitignore"), ".env\n.env.*\n*.log\n.DS_Store\n.idea/\n.vscode/\n");
  EXPECT_EQ(files.at(".pre-commit-config.yaml"),
            "repos:\n"
            "  - repo: https://github.com/pre-commit/pre-commit-hooks\n"
            "    rev: v5.0.0\n"
            "    hooks:\n"
            "      - id: trailing-whitespace\n"
            "      - id: end-of-file-fixer\n"
            "      - id: check-yaml\n"
            "      - id: check-toml\n"
            "      - id: check-merge-conflict\n"
            "      - id: detect-private-key\n"
            "  - repo: https://github.com/hadolint/hadolint\n"
            "    rev: v2.12.0\n"
            "    hooks:\n"
            "      - id: hadolint-docker\n");
  EXPECT_EQ(files.at(".dockerignore"), ".git\nnode_modules\nREADME.md\n");
}

TEST(InitFiles, LanguageStarterSources) {
  auto node = initFiles("shop-web", "", initTemplates().at("node"));
  // Comparing parsed JSON leaves spacing and key order free, while an extra or missing key still
  // fails.
  auto package = nlohmann::json::parse(node.at("package.json"));
  EXPECT_EQ(package, nlohmann::json::parse(R"({"name": "shop-web", "version": "0.1.0", "private": true,
                                               "scripts": {"start": "node server.js"}})"));
  // The doubled backslash looks for a backslash and an n in the JavaScript source, not for a real
  // line break. The go source below must close the string right after the name.
  EXPECT_THAT(node.at("server.js"), HasSubstr("\"Hello from shop-web\\n\""));

  auto go = initFiles("shop-web", "", initTemplates().at("go"));
  // The app name serves as the module path unchanged.
  EXPECT_EQ(go.at("go.mod"), "module shop-web\n\ngo 1.26\n");
  EXPECT_THAT(go.at("main.go"), HasSubstr("\"Hello from shop-web\""));

  auto web = initFiles("shop-web", "", initTemplates().at("static"));
  // This starter has no code that could answer the health check, so the path named in its
  // vorn.toml is a plain file.
  EXPECT_EQ(web.at("healthz"), "ok\n");
  EXPECT_THAT(web.at("index.html"), HasSubstr("<title>shop-web</title>"));
  EXPECT_THAT(web.at("index.html"), HasSubstr("<h1>shop-web</h1>"));
  EXPECT_THAT(web.at("index.html"), HasSubstr("<p>Deployed with vornctl.</p>"));
}

}  // namespace
}  // namespace vorn::cmd
