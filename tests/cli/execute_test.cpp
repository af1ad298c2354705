/*
 * Runs whole command lines through execute() on a small command tree and looks at what they leave
 * behind. Flags write into the variables of Tree, run functions add to its trace and keep their
 * arguments, and help, version and completion text lands in its output stream. The parse, error
 * and help tables build a new Tree for each case, because parsed values stay in the flags and
 * would leak into the next one. The completion test shares one Tree and clears its stream before
 * each run.
 */
#include "cli/command.h"

#include <gtest/gtest.h>

#include <span>
#include <sstream>

#include "base/error.h"
#include "base/text.h"

namespace vorn::cli {
namespace {

// A small tree: app [--token --workspace persistent] with "deploy" (flags of
// every kind) and a group "ws" holding "create NAME" and "login" (a local
// --token shadowing the persistent one).
struct Tree {
  // The flags write here through the pointers given when they are added. A default is written too:
  // labels starts empty, yet reads as {"a"} after a run that does not mention --label.
  struct Values {
    std::string token, workspace, project, image, loginToken;
    int cpu = 0;
    double ratio = 0;
    bool yes = false, off = true;
    std::vector<std::string> env, labels;
  } v;
  // The order in which pre-run and run functions were called. An empty trace proves that a command
  // line was answered or refused before either of them.
  std::vector<std::string> trace;
  Args ranWith;
  // Starts at a value that no count of words can have, so the 1 expected by the double-dash case
  // must have been stored by deploy's run function.
  int dashAt = -2;
  std::ostringstream out;
  // Declared last and so destroyed first, while the variables and the stream that the commands
  // refer to still exist.
  std::unique_ptr<Command> root;

  // The flags keep addresses of members of v and the lambdas keep this, so a Tree has to stay
  // where it was built; a moved one would leave them pointing at the old object.
  Tree() {
    root = Command::make({.use = "app", .shortHelp = "the app"});
    // Normal and error output share one stream, so a test finds the text whichever of the two the
    // command uses.
    root->setOut(out);
    root->setErr(out);
    root->setVersion("app v1\n");
    // The 0 means no short letter, which is why help lists --token with blanks where -h would
    // stand. Being persistent, the flag is accepted by the commands below the root as well.
    root->persistentFlags().addText("token", 0, &v.token, "", "token");
    root->persistentFlags().addText("workspace", 0, &v.workspace, "", "workspace");
    // Gives --project a value from the workspace, but leaves one given on the command line alone.
    // lookupFlag returns null for commands such as ws login that have no such flag, so the pointer
    // is tested first.
    root->setPersistentPreRun([this](Command& cmd, const Args&) {
      trace.push_back("prerun:" + cmd.name());
      if (Flag* project = cmd.lookupFlag("project"); project && !project->changed() && v.workspace == "shop") {
        // Goes through the flag and not straight into v.project, so that the check for required
        // flags, which comes after the pre-run, counts the flag as set.
        project->set("shop");
      }
    });

    // Completion offers words only when exactly one argument has been given, that is, for the
    // second one. maximumArgs(2) allows none, one or two arguments.
    auto deploy = Command::make({.use = "deploy [dir]",
                                 .shortHelp = "Deploy an app",
                                 .example = "  app deploy ./site --project shop",
                                 .args = maximumArgs(2),
                                 .run = [this](Command& cmd, const Args& args) {
                                   trace.push_back("run:" + cmd.name());
                                   ranWith = args;
                                   dashAt = cmd.argsLenAtDash();
                                 },
                                 .completeArgs = [](const Args& given) {
                                   return given.size() == 1 ? std::vector<Completion>{{"fast"}, {"slow"}}
                                                            : std::vector<Completion>{};
                                 }});
    deploy->flags().addText("project", 'p', &v.project, "", "Project name (required)");
    deploy->flags().markRequired("project");
    deploy->flags().addText("image", 'i', &v.image, "", "image");
    deploy->flags().addInt("cpu", 'c', &v.cpu, 1, "vCPUs");
    deploy->flags().addNumber("ratio", 0, &v.ratio, 0, "ratio");
    deploy->flags().addToggle("yes", 'y', &v.yes, false, "skip the question");
    // Defaults to true so that --off=false has something to change.
    deploy->flags().addToggle("off", 'o', &v.off, true, "off");
    // The two list kinds differ in how they treat commas: -e A=1,2 adds one entry, while -l x,y
    // adds two. The first --label also replaces the default {"a"}, and later ones append to it, so
    // -l x,y --label=z gives x, y, z.
    deploy->flags().addList("env", 'e', &v.env, {}, "KEY=VALUE (repeatable)");
    deploy->flags().addCommaList("label", 'l', &v.labels, {"a"}, "labels");
    root->add(std::move(deploy));

    auto ws = Command::make({.use = "ws", .shortHelp = "Workspaces", .aliases = {"workspace"}});
    ws->add(Command::make({.use = "create NAME",
                           .shortHelp = "Create one",
                           .args = exactArgs(1),
                           .run = [this](Command&, const Args& args) { ranWith = args; }}));
    auto login = Command::make({.use = "login", .shortHelp = "Sign in", .run = [this](Command&, const Args&) {
                                  trace.push_back("run:login");
                                }});
    // Shares its name with the root's --token but writes to its own variable, so a test can tell
    // which of the two flags took the value.
    login->flags().addText("token", 0, &v.loginToken, "", "local token");
    ws->add(std::move(login));
    root->add(std::move(ws));
  }

  void run(const Args& args) { execute(*root, args); }
};

// Returns an empty text when the command line succeeds, so a case that wrongly passes shows up as
// a mismatch with the expected message.
std::string errorOf(const Args& args) {
  Tree tree;
  try {
    tree.run(args);
  } catch (const Error& e) {
    return e.message();
  }
  return "";
}

// A command line that parses and runs, and what it must have set.
struct ParseCase {
  const char* name;
  Args args;
  std::function<void(const Tree&)> check;
};

// Each case gets its own Tree. One that throws is recorded under its name and its check is
// skipped, since the values it would look at were never completed; the remaining cases still run.
void expectParsed(std::span<const ParseCase> cases) {
  for (const auto& c : cases) {
    Tree tree;
    try {
      tree.run(c.args);
    } catch (const Error& e) {
      ADD_FAILURE() << c.name << ": " << e.message();
      continue;
    }
    SCOPED_TRACE(c.name);
    c.check(tree);
  }
}

TEST(Execute, ParsesGnuFlagsAnywhere) {
  // The glued and combined forms depend on which letters take a value. In -yoc 4, y and o are
  // switches, so reading goes on to c, which takes the next word. In -pweb, p takes a value, so
  // the rest of the word is that value.
  ParseCase cases[] = {
      {"long with =", {"deploy", "--project=web"}, [](const Tree& t) { EXPECT_EQ(t.v.project, "web"); }},
      {"long with next word", {"deploy", "--project", "web"}, [](const Tree& t) { EXPECT_EQ(t.v.project, "web"); }},
      {"short with next word", {"deploy", "-p", "web"}, [](const Tree& t) { EXPECT_EQ(t.v.project, "web"); }},
      {"short glued", {"deploy", "-pweb"}, [](const Tree& t) { EXPECT_EQ(t.v.project, "web"); }},
      {"value that looks like a flag", {"deploy", "-p", "web", "--image", "-weird"},
       [](const Tree& t) { EXPECT_EQ(t.v.image, "-weird"); }},
      {"combined switches then a value", {"deploy", "-yoc", "4", "-p", "x"},
       [](const Tree& t) {
         EXPECT_TRUE(t.v.yes);
         EXPECT_TRUE(t.v.off);
         EXPECT_EQ(t.v.cpu, 4);
       }},
      {"switch set to false", {"deploy", "-p", "x", "--off=false"}, [](const Tree& t) { EXPECT_FALSE(t.v.off); }},
      {"persistent flag before the command word", {"--token", "t1", "deploy", "-p", "x"},
       [](const Tree& t) { EXPECT_EQ(t.v.token, "t1"); }},
      {"flags after positional arguments", {"deploy", "dir", "-p", "x", "--ratio", "0.5"},
       [](const Tree& t) {
         EXPECT_EQ(t.ranWith, Args{"dir"});
         EXPECT_DOUBLE_EQ(t.v.ratio, 0.5);
       }},
      {"repeatable and comma lists", {"deploy", "-p", "x", "-e", "A=1,2", "--env", "B=2", "-l", "x,y", "--label=z"},
       [](const Tree& t) {
         EXPECT_EQ(t.v.env, (std::vector<std::string>{"A=1,2", "B=2"}));
         EXPECT_EQ(t.v.labels, (std::vector<std::string>{"x", "y", "z"}));
       }},
      {"default list stays when unused", {"deploy", "-p", "x"},
       [](const Tree& t) { EXPECT_EQ(t.v.labels, std::vector<std::string>{"a"}); }},
      {"double dash ends flags and is remembered", {"deploy", "-p", "x", "a", "--", "-y"},
       [](const Tree& t) {
         // The double dash itself is dropped from the arguments. One word, a, came before it, so
         // the remembered position is 1, and -y after it is a plain argument that leaves the
         // switch off.
         EXPECT_EQ(t.ranWith, (Args{"a", "-y"}));
         EXPECT_EQ(t.dashAt, 1);
         EXPECT_FALSE(t.v.yes);
       }},
      {"lone dash is an argument", {"deploy", "-", "-p", "x"}, [](const Tree& t) { EXPECT_EQ(t.ranWith, Args{"-"}); }},
      {"alias names the group", {"workspace", "create", "acme"},
       [](const Tree& t) { EXPECT_EQ(t.ranWith, Args{"acme"}); }},
      {"local flag shadows the persistent one", {"ws", "login", "--token", "local"},
       [](const Tree& t) {
         EXPECT_EQ(t.v.loginToken, "local");
         EXPECT_EQ(t.v.token, "");
       }},
  };
  expectParsed(cases);
}

// While the command is looked up, a flag unknown at a level is taken to
// carry a value (the next word, unless glued or given with "="), and the
// command found parses it; a known switch takes none.
TEST(Execute, FlagsOfTheCommandMayComeBeforeItsWords) {
  // In the mixed case the root does not know --image or -c and so skips nginx and 3 as their
  // values, while --token is its own and takes t1. That leaves deploy as the first free word, and
  // its flags then parse nginx and 3 properly. Between group and command, --token local ends up in
  // login's own flag.
  ParseCase cases[] = {
      {"long with next word", {"--project", "web", "deploy"},
       [](const Tree& t) {
         EXPECT_EQ(t.v.project, "web");
         EXPECT_EQ(t.ranWith, Args{});
       }},
      {"long with =", {"--project=web", "deploy", "dir"},
       [](const Tree& t) {
         EXPECT_EQ(t.v.project, "web");
         EXPECT_EQ(t.ranWith, Args{"dir"});
       }},
      {"short with next word", {"-p", "web", "deploy"}, [](const Tree& t) { EXPECT_EQ(t.v.project, "web"); }},
      {"short glued", {"-pweb", "deploy"}, [](const Tree& t) { EXPECT_EQ(t.v.project, "web"); }},
      {"between group and command", {"ws", "--token", "local", "login"},
       [](const Tree& t) { EXPECT_EQ(t.v.loginToken, "local"); }},
      {"mixed with persistent flags", {"--image", "nginx", "--token", "t1", "-c", "3", "deploy", "-p", "x", "dir"},
       [](const Tree& t) {
         EXPECT_EQ(t.v.image, "nginx");
         EXPECT_EQ(t.v.token, "t1");
         EXPECT_EQ(t.v.cpu, 3);
         EXPECT_EQ(t.ranWith, Args{"dir"});
       }},
      {"known switch takes no value", {"--help", "deploy"},
       [](const Tree& t) {
         // Had --help swallowed the next word, the root's help would appear here and not that of
         // deploy.
         EXPECT_TRUE(t.trace.empty());
         EXPECT_NE(t.out.str().find("Usage:\n  app deploy [dir] [flags]"), std::string::npos) << t.out.str();
       }},
  };
  expectParsed(cases);
}

TEST(Execute, ReportsBadCommandLines) {
  // Which message wins shows the order of the checks. For --version deploy the command is found
  // first and then refuses a flag that belongs to the root. For --yes deploy -p x the word deploy
  // is taken as a value, so no command is found and the root itself refuses --yes.
  struct Case {
    Args args;
    std::string want;
  } cases[] = {
      {{"bogus"}, "unknown command \"bogus\" for \"app\""},
      {{"ws", "bogus"}, "unknown command \"bogus\" for \"app ws\""},
      {{"deploy", "--nope"}, "unknown flag: --nope"},
      {{"deploy", "-z"}, "unknown shorthand flag: 'z' in -z"},
      {{"deploy", "--project"}, "flag needs an argument: --project"},
      {{"deploy", "-p", "x", "--cpu", "many"}, "invalid argument \"many\" for \"--cpu\" flag: not a whole number in range"},
      {{"deploy", "-p", "x", "--cpu", "+-5"}, "invalid argument \"+-5\" for \"--cpu\" flag: not a whole number in range"},
      {{"deploy", "-p", "x", "--cpu=--5"}, "invalid argument \"--5\" for \"--cpu\" flag: not a whole number in range"},
      {{"deploy", "-p", "x", "--yes=maybe"}, "invalid argument \"maybe\" for \"--yes\" flag: not true or false"},
      {{"deploy", "a", "b", "c", "-p", "x"}, "accepts at most 2 arg(s), received 3"},
      {{"deploy"}, "required flag(s) \"project\" not set"},
      {{"ws", "create"}, "accepts 1 arg(s), received 0"},
      {{"--version", "deploy"}, "unknown flag: --version"},
      {{"--nope", "x", "deploy", "-p", "y"}, "unknown flag: --nope"},
      // An unknown switch before the command word takes that word as its value.
      {{"--yes", "deploy", "-p", "x"}, "unknown flag: --yes"},
      {{"--project", "web"}, "unknown flag: --project"},
  };
  for (const auto& c : cases) EXPECT_EQ(errorOf(c.args), c.want) << c.args[0];
}

TEST(Execute, RunsArgumentCheckThenPreRunThenRequiredFlags) {
  Tree tree;
  // Written straight into the bound variable, as if --workspace shop had been given.
  tree.v.workspace = "shop";  // the pre-run fills --project, satisfying the required flag
  tree.run({"deploy"});
  EXPECT_EQ(tree.trace, (std::vector<std::string>{"prerun:deploy", "run:deploy"}));
  EXPECT_EQ(tree.v.project, "shop");

  Tree tooMany;
  // This line lacks --project as well, but the count of arguments is looked at before anything
  // runs.
  EXPECT_THROW(tooMany.run({"deploy", "a", "b", "c"}), Error);
  EXPECT_TRUE(tooMany.trace.empty()) << "the argument check comes before the pre-run";
}

TEST(Execute, HelpAndVersionAnswerBeforeAnythingRuns) {
  Tree help;
  // Neither the required --project nor a pre-run stands in the way of help.
  help.run({"deploy", "--help"});
  EXPECT_TRUE(help.trace.empty());
  EXPECT_NE(help.out.str().find("Usage:\n  app deploy [dir] [flags]"), std::string::npos);

  Tree version;
  version.run({"-v"});
  EXPECT_EQ(version.out.str(), "app v1\n");
  EXPECT_TRUE(version.trace.empty());

  Tree group;
  group.run({"ws"});
  EXPECT_TRUE(group.trace.empty()) << "a group without a run function runs no pre-run";
  EXPECT_NE(group.out.str().find("Available Commands:"), std::string::npos);
}

TEST(Help, ShowsTheConventionalSections) {
  Tree tree;
  tree.run({"help", "ws"});
  // The whole text is compared, so blank lines and padding count. The flag sections are padded
  // separately: -h has three spaces before its description, and so does --workspace string, the
  // widest entry of its own section.
  EXPECT_EQ(tree.out.str(),
            "Workspaces\n"
            "\n"
            "Usage:\n"
            "  app ws [command]\n"
            "\n"
            "Aliases:\n"
            "  ws, workspace\n"
            "\n"
            "Available Commands:\n"
            "  create  Create one\n"
            "  login   Sign in\n"
            "\n"
            "Flags:\n"
            "  -h, --help   help for ws\n"
            "\n"
            "Global Flags:\n"
            "      --token string       token\n"
            "      --workspace string   workspace\n"
            "\n"
            "Use \"app ws [command] --help\" for more information about a command.\n");
}

TEST(Help, ListsFlagsWithTypesDefaultsAndRequiredMarks) {
  Tree tree;
  tree.run({"deploy", "-h"});
  std::string text = tree.out.str();
  // Descriptions start three spaces after the widest flag of the section. That is --env
  // stringArray with 17 characters, so --cpu int with 9 gets 11 spaces. A switch shows no type,
  // and an empty or false default is left out.
  EXPECT_NE(text.find("  -c, --cpu int           vCPUs (default 1)\n"), std::string::npos) << text;
  EXPECT_NE(text.find("  -e, --env stringArray   KEY=VALUE (repeatable)\n"), std::string::npos) << text;
  EXPECT_NE(text.find("  -l, --label strings     labels (default [a])\n"), std::string::npos) << text;
  EXPECT_NE(text.find("  -y, --yes               skip the question\n"), std::string::npos) << text;
  EXPECT_NE(text.find("\n\nExamples:\n  app deploy ./site --project shop\n\nFlags:\n"), std::string::npos)
      << text;
  // The required mark is read from the flag, since help prints it only as part of the description
  // that the flag was given.
  const Flag* project = tree.root->child("deploy")->lookupFlag("project");
  ASSERT_NE(project, nullptr);
  EXPECT_TRUE(project->required());
}

// Commands below the root get --help when they are reached, so every way of
// reaching one is tried: run, looked up through help, passed over as a group
// (where -h must stay a switch) and completed.
TEST(Help, EveryCommandReachedAnswersHelp) {
  // Global Flags lists --workspace but not the root's --token, because login's own flag of that
  // name hides it.
  const std::string loginHelp =
      "Sign in\n"
      "\n"
      "Usage:\n"
      "  app ws login [flags]\n"
      "\n"
      "Flags:\n"
      "  -h, --help           help for login\n"
      "      --token string   local token\n"
      "\n"
      "Global Flags:\n"
      "      --workspace string   workspace\n";
  struct Case {
    Args args;
    std::string want;
  } cases[] = {
      {{"ws", "login", "--help"}, loginHelp},
      {{"help", "ws", "login"}, loginHelp},
      {{"ws", "-h", "login"}, loginHelp},
      {{"ws", "--help", "login", "--token", "t"}, loginHelp},
      {{"ws", "create", "-h"},
       "Create one\n\nUsage:\n  app ws create NAME [flags]\n\nFlags:\n  -h, --help   help for create\n\n"
       "Global Flags:\n      --token string       token\n      --workspace string   workspace\n"},
      {{"__complete", "ws", "login", "--"},
       "--token\tlocal token\n--help\thelp for login\n--workspace\tworkspace\n:4\n"},
      {{"__complete", "ws", "-h", "l"}, "login\tSign in\n:4\n"},
      {{"__completeNoDesc", "deploy", "--h"}, "--help\n:4\n"},
  };
  for (const auto& c : cases) {
    Tree tree;
    tree.run(c.args);
    EXPECT_EQ(tree.out.str(), c.want) << text::join(c.args, " ");
  }
}

TEST(Completion, OffersSubcommandsFlagsAndFlagValues) {
  Tree tree;
  tree.root->child("deploy")->lookupFlag("image")->setCompletions({"nginx", "node"});
  // The stream is emptied before each run, so each answer is compared alone. The Tree itself stays
  // the same, which keeps the completions set on --image in force.
  auto candidates = [&](const Args& args) {
    tree.out.str("");
    tree.run(args);
    return tree.out.str();
  };
  EXPECT_EQ(candidates({"__completeNoDesc", "w"}), "ws\n:4\n");
  // The word after --project is skipped as its value, so w is completed as a command name.
  EXPECT_EQ(candidates({"__completeNoDesc", "--project", "web", "w"}), "ws\n:4\n");
  EXPECT_EQ(candidates({"__complete", "ws", ""}), "create\tCreate one\nlogin\tSign in\n:4\n");
  EXPECT_EQ(candidates({"__completeNoDesc", "deploy", "--im"}), "--image\n:4\n");
  EXPECT_EQ(candidates({"__completeNoDesc", "deploy", "--image", "n"}), "nginx\nnode\n:4\n");
  EXPECT_EQ(candidates({"__completeNoDesc", "deploy", ""}), ":0\n");
  // The last word is the one being completed and is not counted as given. Here dir is the one
  // given argument, so fast and slow are on offer, and the f leaves fast.
  EXPECT_EQ(candidates({"__completeNoDesc", "deploy", "dir", "f"}), "fast\n:4\n");
  // -p and its value are not counted as arguments, so dir is still the first one.
  EXPECT_EQ(candidates({"__completeNoDesc", "deploy", "-p", "shop", "dir", ""}), "fast\nslow\n:4\n");
  // After a single dash each flag's long form, then its short one.
  EXPECT_EQ(candidates({"__complete", "ws", "create", "-"}),
            "--help\thelp for create\n-h\thelp for create\n--token\ttoken\n--workspace\tworkspace\n:4\n");
  EXPECT_EQ(candidates({"__completeNoDesc", "deploy", "-y"}), "-y\n:4\n");
  // help takes the words of a command.
  EXPECT_EQ(candidates({"__completeNoDesc", "help", ""}), "deploy\nws\nhelp\ncompletion\n:4\n");
  EXPECT_EQ(candidates({"__complete", "help", "ws", "l"}), "login\tSign in\n:4\n");
  // deploy has no commands below it, so help has nothing to add; an unknown name gives the same
  // empty answer and no error.
  EXPECT_EQ(candidates({"__completeNoDesc", "help", "deploy", ""}), ":4\n");
  EXPECT_EQ(candidates({"__completeNoDesc", "help", "nothing", ""}), ":4\n");
  std::string script = candidates({"completion", "bash"});
  // The script asks the program for candidates by calling it with this hidden command, and both
  // its function name and its last word come from the root's name.
  EXPECT_NE(script.find("__completeNoDesc"), std::string::npos);
  EXPECT_NE(script.find("complete -o default -F _app_complete app"), std::string::npos);
}

}  // namespace
}  // namespace vorn::cli
