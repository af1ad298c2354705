#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <tuple>
#include <vector>

#include "client/record_types.h"

// Volumes and snapshots.
namespace vorn::client {

struct Volume {
  std::string id;  // used in volume paths
  std::string name;
  int64_t sizeGB = 0;
  std::string status;  // "attached" is read by callers
  std::optional<std::string> attachedDeploymentID;
  std::optional<std::string> mountPath;
  std::string createdAt;

  bool operator==(const Volume&) const = default;
  static constexpr auto fields() {
    return std::tuple{field("id", &Volume::id),
                      field("name", &Volume::name),
                      field("size_gb", &Volume::sizeGB),
                      field("status", &Volume::status),
                      field("attached_deployment_id", &Volume::attachedDeploymentID),
                      field("mount_path", &Volume::mountPath),
                      field("created_at", &Volume::createdAt)};
  }
};

struct CreateVolumeRequest {
  std::string name;
  int64_t sizeGB = 0;

  bool operator==(const CreateVolumeRequest&) const = default;
  static constexpr auto fields() {
    return std::tuple{field("name", &CreateVolumeRequest::name),
                      field("size_gb", &CreateVolumeRequest::sizeGB)};
  }
};

struct Snapshot {
  std::string name;
  int64_t sizeBytes = 0;

  bool operator==(const Snapshot&) const = default;
  static constexpr auto fields() {
    return std::tuple{field("name", &Snapshot::name),
                      field("size_bytes", &Snapshot::sizeBytes)};
  }
};

// Automatic daily snapshots of a volume.
struct SnapshotPolicy {
  bool configured = false;  // a policy exists
  bool enabled = false;
  int64_t hourUTC = 0;
  int64_t keep = 0;  // snapshots kept
  std::optional<std::string> lastRunAt;
  std::optional<std::string> lastStatus;
  std::optional<std::string> lastError;

  bool operator==(const SnapshotPolicy&) const = default;
  static constexpr auto fields() {
    return std::tuple{field("configured", &SnapshotPolicy::configured),
                      field("enabled", &SnapshotPolicy::enabled),
                      field("hour_utc", &SnapshotPolicy::hourUTC),
                      field("keep", &SnapshotPolicy::keep),
                      field("last_run_at", &SnapshotPolicy::lastRunAt, omitEmpty),
                      field("last_status", &SnapshotPolicy::lastStatus, omitEmpty),
                      field("last_error", &SnapshotPolicy::lastError, omitEmpty)};
  }
};

// Only the values given are sent; a given 0 or false is sent.
struct SnapshotPolicyRequest {
  std::optional<bool> enabled;
  std::optional<int64_t> hourUTC;
  std::optional<int64_t> keep;

  bool operator==(const SnapshotPolicyRequest&) const = default;
  static constexpr auto fields() {
    return std::tuple{field("enabled", &SnapshotPolicyRequest::enabled, omitEmpty),
                      field("hour_utc", &SnapshotPolicyRequest::hourUTC, omitEmpty),
                      field("keep", &SnapshotPolicyRequest::keep, omitEmpty)};
  }
};

}  // namespace vorn::client
