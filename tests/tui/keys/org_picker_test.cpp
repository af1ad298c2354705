/*
 * Follows the organisation picker from the key that opens it to the redrawn list. Opening and
 * switching both take two steps: a key press returns a command, and the message from running that
 * command goes back through apply. The tests run the command by hand, which lets them look at the
 * model in between, while it is still loading. Switching supplies the fake API and records the ids
 * that the switch callback receives.
 */
#include "tui/keys/org_picker.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tui/draw/screen_text.h"
#include "tui/draw/style.h"
#include "tui/keys/dispatch.h"
#include "tui/model_fixture.h"
#include "tui/views/org_picker_view.h"

namespace vorn::tui {
namespace {

using testing::apply;
using testing::FakeAPI;
using testing::press;
using testing::presses;
using testing::runTask;
using testing::startModel;

std::vector<client::MyOrg> threeOrgs() {
  return {client::MyOrg{.id = "o1", .name = "acme", .role = "owner"},
          client::MyOrg{.id = "o2", .name = "beta", .role = "member", .current = true},
          client::MyOrg{.id = "o3", .name = "gamma", .role = "admin"}};
}

// The projects screen with an organisation switcher that records its calls.
struct Switching {
  std::shared_ptr<FakeAPI> api = std::make_shared<FakeAPI>();
  std::shared_ptr<std::vector<std::string>> switched = std::make_shared<std::vector<std::string>>();

  Model model(bool fails = false) {
    Model m = startModel(api);
    m.loading = false;
    // The callback holds its own share of the record, so it stays valid wherever the model is
    // moved. In the failing form it throws before recording.
    m.opt.switchOrg = [switched = switched, fails](const client::MyOrg& org) {
      if (fails) throw Error("write the workspaces file: read-only file system");
      switched->push_back(org.id);
    };
    return m;
  }
};

// From cursor 1, "j" goes to 2 and "down" stays there. Closing resets the cursor, so those cases
// expect 0 although the picker opened on 1.
TEST(OrgPicker, OpensOnTheCurrentOrgAndMovesWithoutWrapping) {
  struct Case {
    std::string name;
    std::vector<client::MyOrg> orgs;
    std::vector<std::string> keys;
    bool open;
    int cursor;
  } cases[] = {
      {"opens on the current one", threeOrgs(), {}, true, 1},
      {"down stops at the last", threeOrgs(), {"j", "down"}, true, 2},
      {"up stops at the first", threeOrgs(), {"k", "up", "k"}, true, 0},
      {"other keys do nothing", threeOrgs(), {"x", "O", "/"}, true, 1},
      {"q closes", threeOrgs(), {"q"}, false, 0},
      {"ctrl+c closes", threeOrgs(), {"ctrl+c"}, false, 0},
      {"enter on no org does nothing", {}, {"enter"}, true, 0},
      {"esc closes an empty picker", {}, {"esc"}, false, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Switching s;
    s.api->myOrgs = c.orgs;
    Model m = s.model();
    Cmd load;
    m = apply(std::move(m), {press("O")}, &load);
    EXPECT_TRUE(m.loading);
    Cmd last;
    // The fetched list goes in before the keys, because the picker opens only once it has arrived.
    std::vector<Msg> msgs{runTask(load)};
    for (Msg& k : presses(c.keys)) msgs.push_back(std::move(k));
    m = apply(std::move(m), std::move(msgs), &last);
    EXPECT_EQ(m.orgs.open, c.open);
    EXPECT_EQ(m.orgs.cursor, c.cursor);
    EXPECT_TRUE(last.empty());
    EXPECT_FALSE(m.loading);
    // Opening, moving and closing must not switch the org.
    EXPECT_TRUE(s.switched->empty());
  }
}

// The fetch error ends up in m.err, and no empty picker is shown in place of the list.
TEST(OrgPicker, AListThatCannotBeFetchedKeepsThePickerClosed) {
  Switching s;
  s.api->failing = {"listMyOrgs"};
  Model m = s.model();
  Cmd load;
  m = apply(std::move(m), {press("O")}, &load);
  m = apply(std::move(m), {runTask(load)});
  EXPECT_FALSE(m.orgs.open);
  ASSERT_NE(m.err, nullptr);
  EXPECT_EQ(m.err->message(), "listMyOrgs failed");
}

TEST(OrgPicker, EnterSwitchesAndTheViewStartsOverInTheNewOrg) {
  Switching s;
  Model m = s.model();
  m.orgs = OrgPicker{.open = true, .list = threeOrgs(), .cursor = 2};
  // A project and a tab other than 0 are set beforehand, so that their reset after the switch can
  // be seen.
  m.projects = {client::Project{.id = "p1", .name = "shop"}};
  m.tab = 1;
  Cmd switching;
  m = apply(std::move(m), {press("enter")}, &switching);
  EXPECT_FALSE(m.orgs.open);
  // The picker closes and loading starts on the key press, before the switch has run.
  EXPECT_TRUE(m.loading);
  Cmd reload;
  m = apply(std::move(m), {runTask(switching)}, &reload);
  EXPECT_EQ(*s.switched, std::vector<std::string>{"o3"});
  EXPECT_EQ(m.notice, "Now in org gamma");
  EXPECT_EQ(m.tab, 0);
  EXPECT_TRUE(m.projects.empty());
  // Starting over asks for two loads at once.
  EXPECT_EQ(testing::leaves(reload).size(), 2u);
}

TEST(OrgPicker, AFailedSwitchChangesNothing) {
  Switching s;
  Model m = s.model(true);
  // The cursor is left at 0, so enter tries the first org; the callback throws, and the projects
  // on screen must survive.
  m.orgs = OrgPicker{.open = true, .list = threeOrgs()};
  m.projects = {client::Project{.id = "p1", .name = "shop"}};
  Cmd switching;
  m = apply(std::move(m), {press("enter")}, &switching);
  m = apply(std::move(m), {runTask(switching)});
  ASSERT_NE(m.err, nullptr);
  EXPECT_EQ(m.err->message(), "write the workspaces file: read-only file system");
  EXPECT_EQ(m.projects.size(), 1u);
  EXPECT_FALSE(m.loading);
}

TEST(OrgPicker, DrawsEachOrgWithTheCursorAndTheOneInUse) {
  Model m = startModel(std::make_shared<FakeAPI>());
  // With no orgs in the model, the title and one dim sentence are drawn.
  EXPECT_EQ(joinAll(viewOrgs(m)), (std::vector<std::string>{styled(Style::title, "Switch org"), "",
                                                            styled(Style::dim, "You belong to no org.")}));
  m.orgs.list = threeOrgs();
  // An escape sequence in a name must appear in its visible form and not reach the terminal as it
  // is.
  m.orgs.list[0].name = "ac\x1b[2Jme";
  m.orgs.cursor = 1;
  std::string first = screenText("ac\x1b[2Jme");
  // Names fill 24 columns. The padding is counted in bytes, so the visible form must fit in 24; a
  // longer one would wrap the unsigned subtraction.
  first += std::string(24 - first.size(), ' ');
  EXPECT_EQ(joinAll(viewOrgs(m)),
            (std::vector<std::string>{
                styled(Style::title, "Switch org"),
                "",
                "  " + first + " owner   ",
                styled(Style::selected, "› beta                     member  ") + styled(Style::ok, "  in use"),
                "  gamma                    admin   ",
            }));
}

}  // namespace
}  // namespace vorn::tui
