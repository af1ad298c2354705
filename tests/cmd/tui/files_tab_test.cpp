// The terminal view's Files tab over the real "volumes ls" and "volumes cp":
// a change of the listing's text or of the copy's words breaks these tests.

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>

#include <fmt/format.h>

#include "support/remote_app.h"
#include "support/temp_dir.h"
#include "tui/keys/command_line.h"
#include "tui/keys/view_actions.h"
#include "tui/loop/update.h"
#include "tui/state/loads.h"

namespace vorn::cmd {
namespace {

namespace fs = std::filesystem;

// The app "web" has one volume mounted at <tmp>/data, a folder of the test
// that the test sshd serves as the test's user.
class FilesTab : public RemoteApp {
 protected:
  FilesTab() {
    fs::create_directories(data_ + "/logs");
    volume_.write("data/logs/app.log", "line\n");
    volume_.write("data/a b.txt", "blank inside");
    volume_.write("data/trail ", "blank at the end");
    fake_.on("GET", "/api/v1/projects/p1/deployments/web")
        .reply(200, R"({"id": "d1", "app_name": "web", "status": "running"})")
        .optional();
    fake_.on("GET", "/api/v1/projects/p1/volumes")
        .reply(200, fmt::format(R"([{{"id": "v1", "name": "data", "attached_deployment_id": "d1",
                                     "mount_path": "{}"}}])",
                                data_))
        .optional();
    cli_.workingDir(local_.path());
    serveSessions();
  }

  // The app screen of "web" in "shop" on its Files tab, listing the folder
  // with the real command.
  tui::Model filesTab(const std::string& dir) {
    tui::Options opt;
    opt.capture = [this](const Context&, const std::vector<std::string>& args) {
      testing::CliResult r = cli_.run(args);
      tui::Captured c{.out = r.out + r.err};
      if (r.status != 0) c.err = std::make_shared<Error>(fmt::format("exit status {}", r.status));
      return c;
    };
    tui::Model m = tui::newModel(nullptr, std::move(opt));
    m.screen = tui::Screen::app;
    m.project = client::Project{.id = "p1", .name = "shop"};
    m.app = client::Deployment{.appName = "web"};
    m.files = {"web", dir};
    m.tab = 7;
    return take(std::move(m), tui::loadView(m));
  }

  // The model after the load's reply.
  static tui::Model take(tui::Model m, const tui::Cmd& load) {
    EXPECT_NE(load.as<tui::Task>(), nullptr);
    if (load.as<tui::Task>() == nullptr) return m;
    return tui::update(std::move(m), tui::taskMessage(*load.as<tui::Task>(), Context())).model;
  }

  static std::vector<std::pair<std::string, std::string>> keys(const tui::Model& m) {
    std::vector<std::pair<std::string, std::string>> found;
    for (const tui::ViewRow& row : m.vw.rows) found.emplace_back(row.key, row.key2);
    return found;
  }

  static void select(tui::Model& m, const std::string& key) {
    for (size_t i = 0; i < m.vw.rows.size(); ++i) {
      if (m.vw.rows[i].key == key) m.vw.cursor = static_cast<int>(i);
    }
  }

  testing::TempDir volume_;
  std::string data_ = volume_.file("data");
  testing::TempDir local_;
};

TEST_F(FilesTab, ListsEntriesByTheirNamesAndWalksIntoFolders) {
  tui::Model m = filesTab(data_);
  ASSERT_EQ(m.vw.err, nullptr) << fmt::format("{}", fmt::join(m.vw.text, "\n"));
  EXPECT_EQ(m.vw.header, "TYPE  SIZE  MODIFIED          NAME");
  EXPECT_EQ(keys(m), (std::vector<std::pair<std::string, std::string>>{
                         {"a b.txt", "file"}, {"logs", "dir"}, {"trail ", "file"}}));

  select(m, "logs");
  std::optional<tui::Cmd> enter = tui::viewKey(m, tui::Key{.stroke = "enter"});
  ASSERT_TRUE(enter);
  m = take(std::move(m), *enter);
  EXPECT_EQ(m.notice, "Folder web:" + data_ + "/logs");
  EXPECT_EQ(keys(m), (std::vector<std::pair<std::string, std::string>>{{"app.log", "file"}}));
}

TEST_F(FilesTab, TheDownloadLineRunsAsShownAndOddNamesAreRefused) {
  tui::Model m = filesTab(data_);
  select(m, "a b.txt");
  ASSERT_TRUE(tui::viewKey(m, tui::Key{.text = "g", .stroke = "g"}));
  std::vector<std::string> args = tui::splitArgs(m.pal.line);
  testing::CliResult r = cli_.run(args);
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(local_.read("a b.txt"), "blank inside");

  select(m, "trail ");
  m.pal = {};
  tui::viewKey(m, tui::Key{.text = "d", .stroke = "d"});
  ASSERT_NE(m.err, nullptr);
  EXPECT_EQ(m.err->message(),
            "file name \"trail \" cannot be acted on from the view: use vornctl volumes with the full path");
  EXPECT_EQ(m.confirm, tui::Question::none);
  EXPECT_TRUE(fs::exists(data_ + "/trail "));
}

// Should the listing ever split such a name into a forged row, the view
// still refuses to walk into, copy or delete "..".
TEST_F(FilesTab, ALineFeedInANameLeadsNowhereElse) {
  volume_.write("data/evil\ndirectory|4096|600|..", "x");
  tui::Model m = filesTab(data_);
  ASSERT_EQ(m.vw.err, nullptr);
  for (const tui::ViewRow& row : m.vw.rows) {
    if (row.key != "..") continue;
    select(m, "..");
    for (const char* key : {"g", "d"}) tui::viewKey(m, tui::Key{.text = key, .stroke = key});
    std::optional<tui::Cmd> enter = tui::viewKey(m, tui::Key{.stroke = "enter"});
    ASSERT_TRUE(enter);
    EXPECT_TRUE(enter->empty());
    EXPECT_EQ(m.files.dir, data_);
    EXPECT_EQ(m.confirm, tui::Question::none);
    EXPECT_FALSE(m.pal.open);
  }
}

}  // namespace
}  // namespace vorn::cmd
