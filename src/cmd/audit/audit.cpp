#include <fmt/format.h>

#include "base/display.h"
#include "base/error.h"
#include "base/short_forms.h"
#include "base/table_writer.h"
#include "client/client.h"
#include "cmd/shared/families.h"

namespace vorn::cmd {

namespace {

constexpr int64_t kDefaultEntries = 20;
constexpr int64_t kAuditPageSize = 100;
// At most the 1000 newest entries are examined, however many are asked for.
constexpr int64_t kMaxPages = 10;
// What the platform records for every request it answers.
constexpr const char* kRequestAction = "api.request";

enum class RequestEntries { leaveOut, keep };

struct AuditOptions {
  int64_t limit = kDefaultEntries;
  bool all = false;
};

std::vector<client::AuditEntry> collectAudit(const Context& ctx, const session::Deps& deps, int64_t wanted,
                                             RequestEntries requests) {
  auto target = static_cast<size_t>(wanted > 0 ? wanted : kDefaultEntries);
  std::vector<client::AuditEntry> collected;
  for (int64_t page = 0; page < kMaxPages; ++page) {
    auto log = withStep("audit", [&] { return deps.client->listAudit(ctx, kAuditPageSize, page * kAuditPageSize); });
    for (auto& entry : log.entries) {
      if (requests == RequestEntries::leaveOut && entry.action == kRequestAction) continue;
      collected.push_back(std::move(entry));
      if (collected.size() == target) return collected;
    }
    if (static_cast<int64_t>(log.entries.size()) < kAuditPageSize) break;
  }
  return collected;
}

// An AI agent acting for a person shows as both.
std::string byCell(const client::AuditEntry& entry) {
  std::string actor = text::visibleOrDash(entry.actor);
  if (entry.agent.empty()) return actor;
  return fmt::format("agent {} for {}", text::visible(entry.agent), actor);
}

}  // namespace

std::unique_ptr<cli::Command> auditCmd(session::DepsPtr deps) {
  auto opts = std::make_shared<AuditOptions>();
  auto cmd = cli::Command::make({
      .use = "audit",
      .shortHelp = "Show the audit log of your organisation",
      .longHelp = "Lists who did what in your organisation, newest first: deploys, secret and\n"
                  "member changes, volume actions. Actions by the platform operator are shown as such.\n"
                  "\n"
                  "The API also records every request it answers (api.request). They say nothing\n"
                  "about what changed and are left out; --all shows them as well.",
      .args = cli::noArgs(),
      .run =
          [deps, opts](cli::Command& cmd, const cli::Args&) {
            auto entries = collectAudit(cmd.context(), *deps, opts->limit,
                                        opts->all ? RequestEntries::keep : RequestEntries::leaveOut);
            if (entries.empty()) {
              cmd.out() << "Nothing to show in the audit log.\n";
              return;
            }
            TableWriter table(cmd.out());
            table.row({"WHEN", "ACTION", "BY", "TARGET", "DETAIL"});
            for (const auto& entry : entries) {
              table.row({text::visible(text::when(entry.createdAt)), text::visible(entry.action), byCell(entry),
                         text::visibleOrDash(entry.target), text::visibleOrDash(entry.detail)});
            }
            table.flush();
          },
  });
  cmd->flags().addInt64("limit", 0, &opts->limit, kDefaultEntries, "How many entries to show (newest first)");
  cmd->flags().addToggle("all", 0, &opts->all, false, "Include the per-request entries (api.request)");
  return cmd;
}

}  // namespace vorn::cmd
