/*
 * Builds the command group that lists, sets and deletes the alert rules of one app. List and
 * delete get their project from the shared command helper and read the rules through one common
 * function. Set runs its own sequence: flags become a request, the app name is checked, channels
 * and project are looked up, and only then is the rule saved. Thresholds and durations are
 * converted by the alert rule helpers, so these commands handle no units themselves.
 */
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <fmt/format.h>

#include "base/display.h"
#include "base/error.h"
#include "base/short_forms.h"
#include "base/table_writer.h"
#include "base/text.h"
#include "client/client.h"
#include "client/request_path.h"
#include "cmd/deployments/alert_rules.h"
#include "cmd/deployments/deployments.h"
#include "cmd/shared/flags.h"
#include "cmd/shared/match_end.h"
#include "cmd/shared/project_command.h"
#include "session/channel_lookup.h"
#include "session/project_lookup.h"

namespace vorn::cmd {

namespace {

// The examples repeat flag and metric names that are defined elsewhere, and nothing ties them
// together: a renamed flag or a new metric has to be changed here by hand.
constexpr const char* kAlertsLongHelp =
    "An alert watches one value of a deployment and notifies you when it stays past\n"
    "a threshold for a while, or when the deployment has no healthy instance.\n"
    "\n"
    "  vornctl deployments alerts list my-app --project my-project\n"
    "  vornctl deployments alerts set my-app --project my-project --metric cpu_percent --threshold 80 --for 300\n"
    "  vornctl deployments alerts set my-app --project my-project --metric memory_bytes --threshold 400\n"
    "  vornctl deployments alerts set my-app --project my-project --metric unavailable\n"
    "  vornctl deployments alerts set my-app --project my-project --metric unavailable --channel ops\n"
    "  vornctl deployments alerts delete my-app <id> --project my-project\n"
    "\n"
    "Metrics: cpu_percent (a percentage), memory_bytes (give the threshold in\n"
    "megabytes), unavailable (no healthy instance; no threshold).\n"
    "\n"
    "Alerts are mailed to owners and admins and posted to all alert channels of the\n"
    "organisation (vornctl notifications). --channel limits a rule to the named\n"
    "channels; --channel none sends it by email only.";

// Shared by list and delete, so a failed request carries the same step name in both.
client::List<client::DeploymentAlert> listAlerts(const Context& ctx, const session::Deps& deps,
                                                 const std::string& projectID, const std::string& app) {
  return withStep("list alerts", [&] { return deps.client->listDeploymentAlerts(ctx, projectID, app); });
}

std::unique_ptr<cli::Command> alertsListCmd(session::DepsPtr deps) {
  return appCommand(
      deps, {.use = "list <app>", .shortHelp = "List the alert rules of a deployment"},
      [deps](cli::Command& cmd, const cli::Args& args, const client::Project& project) {
        const std::string& app = args[0];
        auto alerts = listAlerts(cmd.context(), *deps, project.id, app);
        // An app without rules gets a ready command instead of a table with only a header. The app
        // name is used twice in it, hence the numbered placeholders.
        if (alerts.empty()) {
          cmd.out() << fmt::format(
              "{0} has no alerts. Add one with: vornctl deployments alerts set {0} --project {1} --metric "
              "cpu_percent --threshold 80\n",
              text::visible(app), text::visible(project.name));
          return;
        }
        TableWriter table(cmd.out());
        table.row({"ID", "METRIC", "THRESHOLD", "FOR", "ENABLED", "STATE"});
        for (const auto& alert : alerts) {
          // The id is cut to its short form, which is what delete takes as its second argument. An
          // empty state becomes a dash, so the column is never blank.
          table.row({text::shortID(alert.id), alert.metric, alertThreshold(alert), forDuration(alert.forSeconds),
                     alert.enabled ? "true" : "false", alert.state.empty() ? "-" : alert.state});
        }
        table.flush();
      });
}

// Storage the flags of "set" write into. A 0 or false here may be a default or typed input; the
// struct cannot tell them apart, so the run step asks the command which flags were given.
struct SetOptions {
  std::string project;
  std::string metric;
  double threshold = 0;
  int64_t forSeconds = 0;
  bool off = false;
  std::vector<std::string> channels;
};

// A flag's value when it was given on the command line, whatever the value.
template <class T>
std::optional<T> ifGiven(const cli::Command& cmd, std::string_view flag, const T& value) {
  return cmd.flagChanged(flag) ? std::optional<T>(value) : std::nullopt;
}

// The run step works in a fixed order, cheapest checks first: flag values, app name, channels,
// project, save. A mistake in the flags therefore costs no request.
std::unique_ptr<cli::Command> alertsSetCmd(session::DepsPtr deps) {
  // The flags keep plain pointers into this object. The copy captured by the run step keeps it
  // alive after this function has returned.
  auto opts = std::make_shared<SetOptions>();
  auto cmd = cli::Command::make({
      .use = "set <app>",
      .shortHelp = "Create or change the alert for one metric",
      .args = cli::exactArgs(1),
      .run =
          [deps, opts](cli::Command& cmd, const cli::Args& args) {
            const Context& ctx = cmd.context();
            const std::string& app = args[0];
            // Flags that were not given arrive as empty optionals. That is how a missing threshold
            // for cpu_percent becomes an error, and how a missing --for leaves the request's
            // default alone.
            auto request = buildAlertRequest({
                .metric = opts->metric,
                .threshold = ifGiven(cmd, "threshold", opts->threshold),
                .forSeconds = ifGiven(cmd, "for", opts->forSeconds),
                .off = ifGiven(cmd, "off", opts->off),
            });
            // The app name goes into request paths: it is checked before
            // any request. Channel names fail before the project is looked up.
            client::checkPathValue(app);
            // Filled only when the flag was given, so a rule saved without --channel goes out with
            // the field as the request was created.
            if (cmd.flagChanged("channel")) request.channels = session::channelIDs(ctx, *deps, opts->channels);
            auto found = session::resolveProject(ctx, *deps, opts->project);
            auto saved = withStep("save alert", [&] {
              return deps->client->putDeploymentAlert(ctx, found.id, app, request);
            });
            // Printed from the reply, not from the request, so it shows what the platform saved. A
            // threshold typed as 400 for memory_bytes went out as 419430400 and is shown as "400
            // MB" again.
            cmd.out() << fmt::format("Alert {} saved for {} ({}, {}).\n", text::visible(saved.metric),
                                     text::quoted(app), alertThreshold(saved), saved.enabled ? "on" : "off");
          },
  });
  projectFlag(*cmd, &opts->project);
  auto& flags = cmd->flags();
  flags.addText("metric", 0, &opts->metric, "", "cpu_percent, memory_bytes or unavailable (required)");
  flags.markRequired("metric");
  // The default of 0 is never used as a threshold: without the flag the value counts as missing,
  // whatever is stored.
  flags.addNumber("threshold", 0, &opts->threshold, 0, "cpu_percent: 1-100; memory_bytes: megabytes");
  flags.addInt64("for", 0, &opts->forSeconds, 0,
                 "Seconds the value must stay past the threshold before you are notified");
  flags.addToggle("off", 0, &opts->off, false, "Switch the alert off, keeping it");
  flags.addCommaList("channel", 0, &opts->channels, {},
                     "Send only to these alert channels (repeatable); none: email only");
  return cmd;
}

// Takes two arguments, the app and the id. The rules are listed first because the user may type
// just the end of an id, while the delete request is made with the one found here.
std::unique_ptr<cli::Command> alertsDeleteCmd(session::DepsPtr deps) {
  return appCommand(
      deps,
      {.use = "delete <app> <id>",
       .shortHelp = "Remove an alert rule; the id is the one from the list, or its last characters",
       .args = cli::exactArgs(2)},
      [deps](cli::Command& cmd, const cli::Args& args, const client::Project& project) {
        const Context& ctx = cmd.context();
        const std::string& app = args[0];
        // The candidates are the rules of this app alone, so an ending that fits a rule of another
        // app finds nothing here.
        std::vector<std::string> ids;
        for (const auto& alert : listAlerts(ctx, *deps, project.id, app)) ids.push_back(alert.id);
        std::string id = matchEnd(ids, args[1], "alert");
        withStep("delete alert", [&] { deps->client->deleteDeploymentAlert(ctx, project.id, app, id); });
        // Shows the same short form as the list, not the text that was typed.
        cmd.out() << fmt::format("Alert {} removed.\n", text::visible(text::shortID(id)));
      });
}

}  // namespace

// The group has no action of its own; the work is done by its three children, which share the same
// dependencies.
std::unique_ptr<cli::Command> deploymentsAlertsCmd(session::DepsPtr deps) {
  auto group = cli::Command::make({
      .use = "alerts",
      .shortHelp = "Rules that notify you when a deployment is under strain or down",
      .longHelp = kAlertsLongHelp,
  });
  group->add(alertsListCmd(deps));
  group->add(alertsSetCmd(deps));
  group->add(alertsDeleteCmd(deps));
  return group;
}

}  // namespace vorn::cmd
