/*
 * Describes the app screen's tables as data: for each tab, the replies to serve, a reply without
 * records, and the header and rows expected. The same cases drive three tests through the shared
 * helpers, so a new entry is checked for its rows, its empty form and its errors at once.
 */
#include "cmd/tui/tables.h"

#include <gtest/gtest.h>

#include "cmd/tui/tables_fixture.h"

namespace vorn::cmd {
namespace {


class AppTables : public TableTest {};

// Built on first use and shared by the tests. The rows pin down the formatting: "rev-0123456789"
// is cut to its last eight characters, an image loses its registry path, and 08:02 UTC shows as
// 11:02, three hours ahead. Env keys sort by byte, so "ZED" comes before "alpha". A threshold of
// 536870912 bytes is 512.0 MiB, and 5400 seconds read 1h30m0s. Run r-3 has seconds but neither an
// end nor an exit code, so it still shows as running.
const std::vector<TableCase>& appCases() {
  static const std::vector<TableCase> cases = {
      {"Revisions",
       {{"/api/v1/projects/p1/deployments/web/revisions?limit=50",
         R"({"revisions":[
              {"id":"rev-0123456789","image":"registry.vorn.example/acme/shop:v2","cpu":1,"memory_mb":512,
               "replicas":2,"current":true,"created_at":"2026-12-07T08:02:00Z"},
              {"id":"12345678","image":"nginx:1.27","cpu":2,"memory_mb":256,"replicas":1,"current":false,
               "created_at":"2026-12-06T08:02:00Z"}],"total":2})"}},
       R"({"revisions":[],"total":0})",
       {{"REVISION", "IMAGE", "CPU", "MEM (MB)", "REPLICAS", "WHEN", ""},
        {{"23456789", "shop:v2", "1", "512", "2", "2026-12-07 11:02", "current"},
         {"12345678", "nginx:1.27", "2", "256", "1", "2026-12-06 11:02", ""}}}},
      {"Env",
       {{"/api/v1/projects/p1/deployments/web", R"({"app_name":"web","env":{"alpha":"a  b","ZED":"","Beta":"x=y"}})"}},
       R"({"app_name":"web"})",
       {{"KEY", "VALUE"}, {{"Beta", "x=y"}, {"ZED", ""}, {"alpha", "a  b"}}}},
      {"Alerts",
       {{"/api/v1/projects/p1/deployments/web/alerts",
         R"({"alerts":[
              {"id":"al-0123456789abcdef","metric":"cpu","unit":"percent","threshold":80,"for_seconds":300,
               "enabled":true,"state":"ok"},
              {"id":"al-2","metric":"memory","unit":"bytes","threshold":536870912,"for_seconds":0,
               "enabled":false,"state":"firing"},
              {"id":"al-3","metric":"requests","unit":"count","threshold":1.5,"for_seconds":5400,
               "enabled":true,"state":"ok"}]})"}},
       R"({"alerts":[]})",
       {{"ID", "METRIC", "THRESHOLD", "FOR", "STATE", "ENABLED"},
        {{"al-0123456789abcdef", "cpu", "80.0 %", "5m0s", "ok", "true"},
         {"al-2", "memory", "512.0 MiB", "0s", "firing", "false"},
         {"al-3", "requests", "1.50", "1h30m0s", "ok", "true"}}}},
      {"Runs",
       {{"/api/v1/projects/p1/deployments/web/runs?limit=50",
         R"({"runs":[
              {"run":"r-1","started":"2026-12-07T08:02:03Z","ended":"2026-12-07T08:02:45Z","seconds":42,"exit_code":0},
              {"run":"r-2","started":"2026-12-07T09:00:00Z"},
              {"run":"r-3","started":"2026-12-07T10:00:00Z","seconds":5}]})"}},
       R"({"runs":[]})",
       {{"RUN", "STARTED", "SECONDS", "EXIT"},
        {{"r-1", "2026-12-07 11:02:03", "42", "0"},
         {"r-2", "2026-12-07 12:00:00", "-", "running"},
         {"r-3", "2026-12-07 13:00:00", "5", "running"}}}},
  };
  return cases;
}

TEST_F(AppTables, ShowEachRecordOfTheReplyAsOneRow) { expectRows(appTables, appCases()); }

// Serves each case's emptyReply instead; for Env that is an app with no env field at all.
TEST_F(AppTables, EmptyListsGiveTheHeaderAlone) { expectHeaderAlone(appTables, appCases()); }

TEST_F(AppTables, FailWithTheClientsErrorUnchanged) { expectClientErrors(appTables, appCases()); }

}  // namespace
}  // namespace vorn::cmd
