/*
 * Runs confirmVolumes against string streams and a stubbed terminal check, so the question, the
 * answer and the refusal can be checked without a console. The fixture starts with one attached
 * volume and a terminal present; tests change either before calling ask().
 */
#include <gtest/gtest.h>

#include <sstream>

#include "base/error.h"
#include "cmd/deploy/volumes.h"
#include "cmd/shared/services.h"
#include "support/scoped_override.h"

namespace vorn::cmd {
namespace {

class VolumeQuestion : public ::testing::Test {
 protected:
  VolumeQuestion() {
    cmd_->setOut(out_);
  }

  bool ask(const std::string& answer, bool yes = false) {
    // The command keeps reading from the same stream, so the text and the state are both reset.
    // Without clear(), an end of input reached by one answer would make the next read fail.
    in_.str(answer);
    in_.clear();
    cmd_->setIn(in_);
    out_.str("");
    return confirmVolumes(Context(), *cmd_, attachments_, yes);
  }

  std::unique_ptr<cli::Command> cmd_ = cli::Command::make({.use = "deploy"});
  std::istringstream in_;
  std::ostringstream out_;
  std::vector<client::VolumeAttachment> attachments_{{.volumeID = "v1", .mountPath = "/data"}};
  testing::ScopedOverride<decltype(stdinIsTerminal)> console_{stdinIsTerminal, [] { return true; }};
};

TEST_F(VolumeQuestion, AsksOnTheConsoleAndProceedsOnYes) {
  for (const char* answer : {"Y\n", " yes \n"}) {
    EXPECT_TRUE(ask(answer)) << answer;
    EXPECT_EQ(out_.str(),
              "Warning: this app has volumes attached.\n"
              "If an active deployment exists it will be stopped before the new one starts, causing brief "
              "downtime.\n"
              "Continue? [y/N] ");
  }
  // An empty line and an end of input both count as no.
  for (const char* answer : {"\n", "", "no\n"}) {
    EXPECT_FALSE(ask(answer)) << answer;
    EXPECT_TRUE(out_.str().ends_with("Continue? [y/N] Aborted.\n")) << out_.str();
  }
}

TEST_F(VolumeQuestion, AsksNothingWithoutVolumesOrWithYes) {
  EXPECT_TRUE(ask("n\n", true));
  attachments_.clear();
  EXPECT_TRUE(ask("n\n"));
  EXPECT_EQ(out_.str(), "");
}

TEST_F(VolumeQuestion, WithoutAConsoleItNamesYesInsteadOfReading) {
  // Replaces the stub that the fixture installed, so this must come before ask().
  stdinIsTerminal = [] { return false; };
  try {
    ask("y\n");
    ADD_FAILURE() << "no error";
  } catch (const Error& e) {
    EXPECT_EQ(e.message(),
              "deploying an app with volumes attached needs confirmation and there is no terminal to ask on; run "
              "again with --yes");
  }
  EXPECT_EQ(out_.str(), "");
}

}  // namespace
}  // namespace vorn::cmd
