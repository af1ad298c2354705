/*
 * Checks a budget that hands out units of room and makes callers queue when there is too little.
 * Asking yields either a Room, which gives its units back when dropped, or a Turn, whose callback
 * runs once room has been set aside and which take() then changes into a Room. Later tests name
 * owners, and there a turn may also be held back because its owner already holds much, so that
 * others still find room.
 */
#include "mcp/room_budget.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <variant>
#include <vector>

namespace vorn::mcp {
namespace {

using Turn = std::shared_ptr<RoomBudget::Turn>;

// Asks for room that must be free at once.
RoomBudget::Room roomNow(RoomBudget& budget, size_t bytes) {
  auto asked = budget.ask(bytes, {});
  EXPECT_TRUE(std::holds_alternative<RoomBudget::Room>(asked)) << bytes << " bytes were not free";
  // On the wrong outcome an empty room is returned, so the test goes on to its other checks
  // instead of throwing from std::get.
  return std::holds_alternative<RoomBudget::Room>(asked) ? std::get<RoomBudget::Room>(std::move(asked))
                                                         : RoomBudget::Room();
}

// Gets in line for room that must not be free at once; the name goes to
// `given` when the room is.
Turn waitInLine(RoomBudget& budget, size_t bytes, std::vector<std::string>& given, const std::string& name) {
  // The callback refers to the caller's list, so the tests declare the list before the rooms:
  // dropping a room may call it, even at the end of a test.
  auto asked = budget.ask(bytes, [&given, name] { given.push_back(name); });
  EXPECT_TRUE(std::holds_alternative<Turn>(asked)) << bytes << " bytes were free at once";
  return std::holds_alternative<Turn>(asked) ? std::get<Turn>(asked) : nullptr;
}

TEST(RoomBudget, GivesRoomInTheOrderItWasAskedFor) {
  RoomBudget budget(10);
  std::vector<std::string> given;
  auto first = roomNow(budget, 6);
  Turn large = waitInLine(budget, 6, given, "large");
  Turn small = waitInLine(budget, 2, given, "small");
  EXPECT_TRUE(given.empty()) << "the small body would fit, but the large one came first";
  EXPECT_EQ(budget.waiting(), 2u);

  // Dropping the 6 units frees all 10, enough for both turns: 6 for the large one, then 2 for the
  // small.
  first = {};
  EXPECT_EQ(given, (std::vector<std::string>{"large", "small"}));
  // Units count as held from the moment a turn is given them, before anyone calls take().
  EXPECT_EQ(budget.held(), 8u);
  auto largeRoom = budget.take(large);
  auto smallRoom = budget.take(small);
  EXPECT_EQ(largeRoom.units(), 6u);
  EXPECT_EQ(smallRoom.units(), 2u);
  EXPECT_EQ(budget.waiting(), 0u);

  largeRoom = {};
  smallRoom = {};
  EXPECT_EQ(budget.held(), 0u);
  EXPECT_EQ(budget.peak(), 8u);
}

TEST(RoomBudget, ATurnThatLeavesLetsThoseBehindItIn) {
  RoomBudget budget(10);
  std::vector<std::string> given;
  auto first = roomNow(budget, 6);
  Turn large = waitInLine(budget, 6, given, "large");
  Turn small = waitInLine(budget, 4, given, "small");

  // Taking a turn before its room is given makes it leave the line. The 4 free units then suit the
  // small turn, now at the head.
  EXPECT_FALSE(budget.take(large)) << "it was given nothing";
  EXPECT_EQ(given, std::vector<std::string>{"small"});
  EXPECT_TRUE(small->given());
  // The Room returned here is a temporary that ends with the statement, so held() falls from 10
  // back to 6.
  EXPECT_EQ(budget.take(small).units(), 4u);
  EXPECT_EQ(budget.held(), 6u) << "the room taken and dropped is given back";
}

TEST(RoomBudget, ABodyLargerThanTheWholeBudgetGetsItAlone) {
  RoomBudget budget(10);
  std::vector<std::string> given;
  // A request is cut to the limit, here from 25 to 10; otherwise it could never be met.
  auto whole = roomNow(budget, 25);
  EXPECT_EQ(whole.units(), 10u);
  Turn next = waitInLine(budget, 1, given, "next");
  whole = {};
  EXPECT_EQ(given, std::vector<std::string>{"next"});
  EXPECT_EQ(budget.peak(), 10u);
}

TEST(RoomBudget, ARoomGrowsOnlyByWhatIsFreeAtOnce) {
  RoomBudget budget(10);
  std::vector<std::string> given;
  auto room = roomNow(budget, 4);
  EXPECT_TRUE(room.grow(4));
  EXPECT_EQ(room.units(), 8u);
  EXPECT_FALSE(room.grow(3)) << "only 2 are free";
  Turn waiting = waitInLine(budget, 5, given, "waiting");
  // Growing past a waiting turn would let rooms already held starve the line.
  EXPECT_FALSE(room.grow(1)) << "one free unit, but a turn waits for room";
  EXPECT_EQ(room.units(), 8u);
  EXPECT_FALSE(RoomBudget::Room().grow(1)) << "no room, no budget to grow in";

  room = {};
  EXPECT_EQ(given, std::vector<std::string>{"waiting"});
  EXPECT_EQ(budget.take(waiting).units(), 5u);
  // The most held at once was the 8 units of the grown room; the 5 came only after those were
  // freed.
  EXPECT_EQ(budget.peak(), 8u);
}

// Gets in line for room as an owner, the owner's name going to `given`.
Turn waitInLineAs(RoomBudget& budget, const std::string& owner, size_t units, std::vector<std::string>& given) {
  auto asked = budget.ask(units, [&given, owner] { given.push_back(owner); }, owner);
  EXPECT_TRUE(std::holds_alternative<Turn>(asked)) << owner << " got " << units << " at once";
  return std::holds_alternative<Turn>(asked) ? std::get<Turn>(asked) : nullptr;
}

RoomBudget::Room roomNowAs(RoomBudget& budget, const std::string& owner, size_t units) {
  auto asked = budget.ask(units, {}, owner);
  EXPECT_TRUE(std::holds_alternative<RoomBudget::Room>(asked)) << owner << " waits for " << units;
  return std::holds_alternative<RoomBudget::Room>(asked) ? std::get<RoomBudget::Room>(std::move(asked))
                                                         : RoomBudget::Room();
}

TEST(RoomBudget, AnOwnerTakesPastItsShareOnlyWhileAShareStaysFreeForOthers) {
  RoomBudget budget(16, 3);
  std::vector<std::string> given;
  std::vector<RoomBudget::Room> a;
  // Here a share is 4 units. The third room leaves just 4 of 16 free, which is allowed; a fourth
  // would leave none.
  for (int n = 0; n < 3; ++n) a.push_back(roomNowAs(budget, "a", 4));
  Turn fourth = waitInLineAs(budget, "a", 4, given);
  EXPECT_EQ(budget.held(), 12u) << "four units are free, but taking them would leave none for others";

  auto b = roomNowAs(budget, "b", 4);
  EXPECT_EQ(budget.held(), 16u) << "another owner goes before the turn held back";
  // This brings the total back to 12, the same state in which the turn was held back, so it still
  // waits.
  b = {};
  EXPECT_TRUE(given.empty()) << "a holds three times its share: the room freed stays free for others";

  // Now 8 are held, and giving the turn 4 leaves 4 free, one whole share.
  a.pop_back();
  EXPECT_EQ(given, std::vector<std::string>{"a"}) << "with eight free, a share stays free after it";
  EXPECT_EQ(budget.take(fourth).units(), 4u);
}

TEST(RoomBudget, AnOwnerHoldingNothingGetsRoomLargerThanAShareAndRoomWithoutAnOwnerIsNeverHeldBack) {
  RoomBudget budget(16, 3);
  std::vector<std::string> given;
  auto large = roomNowAs(budget, "a", 10);
  EXPECT_EQ(large.units(), 10u);
  // With 10 held, 4 more would leave only 2 free, less than a share, so the turn is held back.
  Turn more = waitInLineAs(budget, "a", 4, given);

  auto head = roomNow(budget, 2);
  // A turn held back for its owner's sake does not stop a room from growing, unlike one that waits
  // only for units to come free.
  EXPECT_TRUE(head.grow(2)) << "no turn that may take room is in line";
  EXPECT_EQ(budget.held(), 14u);
  EXPECT_FALSE(budget.take(more)) << "it was given nothing";
}

TEST(RoomBudget, AShareShrinksAsMoreOwnersHoldRoom) {
  // Alone, an owner's share is a third of the limit; each owner more that
  // holds room shrinks it.
  RoomBudget budget(12, 2);
  std::vector<std::string> given;
  std::vector<RoomBudget::Room> held;
  for (const char* owner : {"a", "b"}) {
    held.push_back(roomNowAs(budget, owner, 2));
    held.push_back(roomNowAs(budget, owner, 2));
  }
  // Owners a and b hold 4 units each and c now 2, which leaves 2 of 12 free.
  held.push_back(roomNowAs(budget, "c", 2));
  Turn more = waitInLineAs(budget, "c", 2, given);
  EXPECT_EQ(budget.held(), 10u) << "with three owners a share is two units, and two must stay free";

  // The last 2 units go to d past c's waiting turn, since d holds nothing yet.
  auto d = roomNowAs(budget, "d", 2);
  EXPECT_EQ(budget.held(), 12u) << "an owner holding nothing still finds room";
  EXPECT_TRUE(given.empty());
}

}  // namespace
}  // namespace vorn::mcp
