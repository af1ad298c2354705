/*
 * Carries deployments through their life: the request that creates one, the reply, its runtime
 * state, later image changes and rollbacks, its timetable and the runs of jobs. A caller fills a
 * request, keeps the id from DeploymentCreated and passes it to DeploymentStatus::rolloutOutcome
 * to learn how the rollout ended. The fields() lists decide what reaches the JSON. In requests,
 * omitEmpty is the difference between saying nothing about a setting and sending its zero value,
 * so adding or removing it changes what the platform is told.
 */
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <tuple>
#include <vector>

#include "client/record_types.h"

// Deployments: apps, scheduled jobs, managed databases and sandboxes.
namespace vorn::client {

// A deployment as the platform reports it. Sizes and replica counts are 32-bit here but 64-bit in
// the request and in DeploymentCreated, so copying from those records into this one narrows the
// value.
struct Deployment {
  std::string id;
  std::string projectID;
  // The calls that take an app put this name in the path, not the id. For rollouts it is the other
  // way round: those compare ids.
  std::string appName;  // addresses the deployment in paths
  // Left out of the JSON when empty, so treat an empty kind as not stated, not as an error.
  std::string kind;  // "sandbox" for a sandbox
  std::string image;
  std::string status;
  int32_t cpu = 0;
  int32_t memoryMB = 0;
  int32_t port = 0;
  std::string hostname;
  std::string serviceScope;
  // A TextMap tells null from empty. This one is omitted when empty, so code that reads it has to
  // accept that no labels were sent.
  TextMap labels;
  std::string createdAt;
  // The two bounds for scaling; replicas below is a count of its own and is not derived from them
  // here.
  int32_t minReplicas = 0;
  int32_t maxReplicas = 0;
  bool execEnabled = false;  // console and exec access on
  int32_t replicas = 0;
  TextMap env;

  bool operator==(const Deployment&) const = default;
  static constexpr auto fields() {
    return std::tuple{field("id", &Deployment::id),
                      field("project_id", &Deployment::projectID),
                      field("app_name", &Deployment::appName),
                      field("kind", &Deployment::kind, omitEmpty),
                      field("image", &Deployment::image),
                      field("status", &Deployment::status),
                      field("cpu", &Deployment::cpu),
                      field("memory_mb", &Deployment::memoryMB),
                      field("port", &Deployment::port),
                      field("hostname", &Deployment::hostname),
                      field("service_scope", &Deployment::serviceScope),
                      field("labels", &Deployment::labels, omitEmpty),
                      field("created_at", &Deployment::createdAt),
                      field("min_replicas", &Deployment::minReplicas),
                      field("max_replicas", &Deployment::maxReplicas),
                      field("exec_enabled", &Deployment::execEnabled),
                      field("replicas", &Deployment::replicas),
                      field("env", &Deployment::env, omitEmpty)};
  }
};

// Ties a volume, by its id, to the path where the app sees it. Both keys are written even when
// empty, so fill both.
struct VolumeAttachment {
  std::string volumeID;
  std::string mountPath;

  bool operator==(const VolumeAttachment&) const = default;
  static constexpr auto fields() {
    return std::tuple{field("volume_id", &VolumeAttachment::volumeID),
                      field("mount_path", &VolumeAttachment::mountPath)};
  }
};

// The body for creating a deployment. Keys without omitEmpty are sent whatever they hold, which
// makes the zeros below real values in the request: a record left at its defaults asks for cpu 0,
// memory 0 and port 0. Keys with omitEmpty stay out until they are set. Decide which of the two a
// new member needs before adding it to fields().
struct CreateDeploymentRequest {
  std::string appName;
  std::string image;
  int64_t cpu = 0;
  int64_t memoryMB = 0;
  int64_t port = 0;
  TextMap env;  // always sent; null while none is given
  // Unlike env above, empty labels are left out of the request.
  TextMap labels;
  std::string healthPath;
  // Written even when false, so the request always states this choice, whereas verifyDomains and
  // staged appear only when true.
  bool scaleToZero = false;
  // Empty means the key is not sent and the request leaves the scope open. healthCheckType works
  // the same way.
  std::string serviceScope;
  std::string healthCheckType;
  // 0 is taken as not set and is left out, so port 0 cannot be asked for here, while port above is
  // sent as 0.
  int64_t healthCheckPort = 0;
  // Left out when there are no attachments, so a deployment without volumes does not mention them.
  List<VolumeAttachment> volumes;
  // Both bounds are always sent, so a caller that sets only maxReplicas to 3 also sends a minimum
  // of 0.
  int64_t minReplicas = 0;
  int64_t maxReplicas = 0;
  bool verifyDomains = false;
  // Sent only when true. The address of the staged version then comes back in
  // DeploymentCreated::nextURL.
  bool staged = false;

  bool operator==(const CreateDeploymentRequest&) const = default;
  static constexpr auto fields() {
    return std::tuple{field("app_name", &CreateDeploymentRequest::appName),
                      field("image", &CreateDeploymentRequest::image),
                      field("cpu", &CreateDeploymentRequest::cpu),
                      field("memory_mb", &CreateDeploymentRequest::memoryMB),
                      field("port", &CreateDeploymentRequest::port),
                      field("env", &CreateDeploymentRequest::env),
                      field("labels", &CreateDeploymentRequest::labels, omitEmpty),
                      field("health_path", &CreateDeploymentRequest::healthPath),
                      field("scale_to_zero", &CreateDeploymentRequest::scaleToZero),
                      field("service_scope", &CreateDeploymentRequest::serviceScope, omitEmpty),
                      field("health_check_type", &CreateDeploymentRequest::healthCheckType, omitEmpty),
                      field("health_check_port", &CreateDeploymentRequest::healthCheckPort, omitEmpty),
                      field("volumes", &CreateDeploymentRequest::volumes, omitEmpty),
                      field("min_replicas", &CreateDeploymentRequest::minReplicas),
                      field("max_replicas", &CreateDeploymentRequest::maxReplicas),
                      field("verify_domains", &CreateDeploymentRequest::verifyDomains, omitEmpty),
                      field("staged", &CreateDeploymentRequest::staged, omitEmpty)};
  }
};

// The reply to creating, starting, restarting and resizing a deployment.
struct DeploymentCreated {
  // Keep this id: it is what DeploymentStatus::rolloutOutcome needs to tell this rollout from the
  // deployment that served before.
  std::string id;
  std::string projectID;
  std::string appName;
  std::string image;
  // The state at the time of the reply. Later progress has to be read from a new DeploymentStatus,
  // since this record does not update itself.
  std::string status;
  std::string nomadJobID;
  int64_t cpu = 0;
  int64_t memoryMB = 0;
  int64_t port = 0;
  std::string hostname;
  // Empty when the reply has no staged address, so test it before showing it to a user.
  std::string nextURL;  // address of a staged version
  TextMap labels;
  // The bounds and the count below arrive as plain numbers, so a key missing from the reply cannot
  // be told from a 0.
  int64_t minReplicas = 0;
  int64_t maxReplicas = 0;
  int64_t replicas = 0;

  bool operator==(const DeploymentCreated&) const = default;
  static constexpr auto fields() {
    return std::tuple{field("id", &DeploymentCreated::id),
                      field("project_id", &DeploymentCreated::projectID),
                      field("app_name", &DeploymentCreated::appName),
                      field("image", &DeploymentCreated::image),
                      field("status", &DeploymentCreated::status),
                      field("nomad_job_id", &DeploymentCreated::nomadJobID),
                      field("cpu", &DeploymentCreated::cpu),
                      field("memory_mb", &DeploymentCreated::memoryMB),
                      field("port", &DeploymentCreated::port),
                      field("hostname", &DeploymentCreated::hostname),
                      field("next_url", &DeploymentCreated::nextURL, omitEmpty),
                      field("labels", &DeploymentCreated::labels, omitEmpty),
                      field("min_replicas", &DeploymentCreated::minReplicas),
                      field("max_replicas", &DeploymentCreated::maxReplicas),
                      field("replicas", &DeploymentCreated::replicas)};
  }
};

// The runtime state of a deployment.
struct DeploymentStatus {
  // Text about the job as a whole. It does not say which deployment is serving, so it is not
  // enough to judge a rollout: the old version can be running while the new one fails.
  std::string nomadStatus;  // "running" and "dead" are read by callers
  // Says nothing by itself about a new deployment. It has to be read together with the serving id
  // below, because the earlier deployment can be the healthy one.
  bool healthy = false;
  // Compared with the id from DeploymentCreated. If "b" was created and "a" is serving, "b" has
  // either not taken over yet or been given up, and rolloutSettled decides which.
  std::string servingDeploymentID;  // the deployment that serves traffic now
  // While false, another deployment still serving is no sign of failure. With "b" created, "a"
  // serving and this true, the outcome is "reverted"; with this false it stays undecided, and the
  // caller should ask again with a fresh status.
  bool rolloutSettled = false;  // the platform finished deciding a rollout

  // How the rollout of the deployment with the given id ended: "ready" once
  // it runs healthy, "reverted" once the platform settled on another
  // deployment, empty while undecided.
  std::string rolloutOutcome(std::string_view createdID) const;

  bool operator==(const DeploymentStatus&) const = default;
  static constexpr auto fields() {
    return std::tuple{field("nomad_status", &DeploymentStatus::nomadStatus),
                      field("healthy", &DeploymentStatus::healthy),
                      field("serving_deployment_id", &DeploymentStatus::servingDeploymentID),
                      field("rollout_settled", &DeploymentStatus::rolloutSettled)};
  }
};
// Sent with "kind": "sandbox" before its own keys.
struct CreateSandboxRequest {
  // The only key of this record without omitEmpty, so it is written even when empty. The "kind"
  // key is not in fields() and has to be added by whatever encodes the request.
  std::string appName;
  // 0 leaves the key out for cpu, memory and disk alike, so a sandbox request can give a name
  // alone and state no sizes. In CreateDeploymentRequest the same zeros for cpu and memory are
  // sent.
  int64_t cpu = 0;
  int64_t memoryMB = 0;
  int64_t diskGB = 0;
  // Omitted when empty, unlike the env of CreateDeploymentRequest.
  TextMap env;

  bool operator==(const CreateSandboxRequest&) const = default;
  static constexpr auto fields() {
    return std::tuple{field("app_name", &CreateSandboxRequest::appName),
                      field("cpu", &CreateSandboxRequest::cpu, omitEmpty),
                      field("memory_mb", &CreateSandboxRequest::memoryMB, omitEmpty),
                      field("disk_gb", &CreateSandboxRequest::diskGB, omitEmpty),
                      field("env", &CreateSandboxRequest::env, omitEmpty)};
  }
};

// A version that waits beside the live one. Holding both images lets a caller show what would
// change, and nextURL is where the waiting version can be tried first.
struct StagedDeployment {
  std::string id;
  std::string image;
  std::string liveImage;
  std::string nextURL;
  // A time as text; parse it before working out how long the version has waited.
  std::string since;

  bool operator==(const StagedDeployment&) const = default;
  static constexpr auto fields() {
    return std::tuple{field("id", &StagedDeployment::id),
                      field("image", &StagedDeployment::image),
                      field("live_image", &StagedDeployment::liveImage),
                      field("next_url", &StagedDeployment::nextURL),
                      field("since", &StagedDeployment::since)};
  }
};

// One earlier or present version of a deployment, with the image and sizes it ran with.
struct DeploymentRevision {
  std::string id;
  std::string image;
  int32_t cpu = 0;
  int32_t memoryMB = 0;
  int32_t replicas = 0;
  // Marks the version in use. Look for this flag instead of relying on the position in the list,
  // as no order is promised here.
  bool current = false;
  std::string createdBy;
  std::string createdAt;

  bool operator==(const DeploymentRevision&) const = default;
  static constexpr auto fields() {
    return std::tuple{field("id", &DeploymentRevision::id),
                      field("image", &DeploymentRevision::image),
                      field("cpu", &DeploymentRevision::cpu),
                      field("memory_mb", &DeploymentRevision::memoryMB),
                      field("replicas", &DeploymentRevision::replicas),
                      field("current", &DeploymentRevision::current),
                      field("created_by", &DeploymentRevision::createdBy),
                      field("created_at", &DeploymentRevision::createdAt)};
  }
};

// The revisions with a count beside them. The count is a separate value from the reply, so use the
// size of the list, not total, as the bound when looping.
struct DeploymentRevisions {
  List<DeploymentRevision> revisions;
  int64_t total = 0;

  bool operator==(const DeploymentRevisions&) const = default;
  static constexpr auto fields() {
    return std::tuple{field("revisions", &DeploymentRevisions::revisions),
                      field("total", &DeploymentRevisions::total)};
  }
};

// The result of going back to an earlier version. It has no deployment id of its own, so following
// the rollout with rolloutOutcome needs an id from elsewhere.
struct RollbackResult {
  std::string appName;
  std::string image;
  std::string status;
  std::string rolledTo;

  bool operator==(const RollbackResult&) const = default;
  static constexpr auto fields() {
    return std::tuple{field("app_name", &RollbackResult::appName),
                      field("image", &RollbackResult::image),
                      field("status", &RollbackResult::status),
                      field("rolled_to", &RollbackResult::rolledTo)};
  }
};

// The result of changing only the image. Keep previousImage if the change may have to be undone,
// since it names what to go back to.
struct ImageChange {
  std::string id;
  std::string appName;
  std::string previousImage;
  std::string image;

  bool operator==(const ImageChange&) const = default;
  static constexpr auto fields() {
    return std::tuple{field("id", &ImageChange::id),
                      field("app_name", &ImageChange::appName),
                      field("previous_image", &ImageChange::previousImage),
                      field("image", &ImageChange::image)};
  }
};

// The start and stop timetable of a deployment.
struct DeploymentSchedule {
  // Separate from the cron texts, so a timetable can be kept while it is switched off. Check this
  // before treating the times below as plans.
  bool enabled = false;
  std::string startCron;
  std::string stopCron;
  // A cron expression has no time zone of its own: "0 8 * * *" means eight in the morning only
  // together with this value.
  std::string timezone;
  // No value when no next start is known, and the same for the stop below. One can be present
  // without the other, so test them separately.
  std::optional<std::string> nextStartAt;
  std::optional<std::string> nextStopAt;

  bool operator==(const DeploymentSchedule&) const = default;
  static constexpr auto fields() {
    return std::tuple{field("enabled", &DeploymentSchedule::enabled),
                      field("start_cron", &DeploymentSchedule::startCron),
                      field("stop_cron", &DeploymentSchedule::stopCron),
                      field("timezone", &DeploymentSchedule::timezone),
                      field("next_start_at", &DeploymentSchedule::nextStartAt, omitEmpty),
                      field("next_stop_at", &DeploymentSchedule::nextStopAt, omitEmpty)};
  }
};

// Sets a timetable. Both cron texts are always sent, so giving only a start also sends an empty
// stop. To change one of them, copy the other from the present DeploymentSchedule first.
struct DeploymentScheduleRequest {
  std::string startCron;
  std::string stopCron;
  // Left out when empty, so the request then names no zone.
  std::string timezone;
  // Three states: no value leaves the key out and says nothing about switching, while true and
  // false are explicit choices. A plain bool could not tell false from not given.
  std::optional<bool> enabled;

  bool operator==(const DeploymentScheduleRequest&) const = default;
  static constexpr auto fields() {
    return std::tuple{field("start_cron", &DeploymentScheduleRequest::startCron),
                      field("stop_cron", &DeploymentScheduleRequest::stopCron),
                      field("timezone", &DeploymentScheduleRequest::timezone, omitEmpty),
                      field("enabled", &DeploymentScheduleRequest::enabled, omitEmpty)};
  }
};

// One run of a scheduled job; ended, seconds and exitCode have no value while it runs.
struct JobRun {
  std::string run;
  Time started;
  // Test this, not seconds, to find out whether a run is over.
  std::optional<Time> ended;
  // Can be 0 for a run that ended within a second, so a zero length does not mean that the run is
  // still going.
  std::optional<int64_t> seconds;
  // An exit code of 0 is a value and by convention means success. Check has_value() first: a
  // default of 0 for a missing code would show a running job as finished well.
  std::optional<int64_t> exitCode;

  bool operator==(const JobRun&) const = default;
  static constexpr auto fields() {
    return std::tuple{field("run", &JobRun::run),
                      field("started", &JobRun::started),
                      field("ended", &JobRun::ended, omitEmpty),
                      field("seconds", &JobRun::seconds, omitEmpty),
                      field("exit_code", &JobRun::exitCode, omitEmpty)};
  }
};

}  // namespace vorn::client
