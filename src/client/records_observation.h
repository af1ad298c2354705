#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <tuple>
#include <vector>

#include "client/record_types.h"

// Events, metrics, logs, alerts, audit and alert channels.
namespace vorn::client {

struct DeploymentEvent {
  std::string id;
  std::string action;
  std::string outcome;
  std::string detail;
  std::optional<int64_t> vcpu;
  std::optional<int64_t> memoryMB;
  std::string actor;
  std::string createdAt;

  bool operator==(const DeploymentEvent&) const = default;
  static constexpr auto fields() {
    return std::tuple{field("id", &DeploymentEvent::id),
                      field("action", &DeploymentEvent::action),
                      field("outcome", &DeploymentEvent::outcome),
                      field("detail", &DeploymentEvent::detail),
                      field("vcpu", &DeploymentEvent::vcpu),
                      field("memory_mb", &DeploymentEvent::memoryMB),
                      field("actor", &DeploymentEvent::actor),
                      field("created_at", &DeploymentEvent::createdAt)};
  }
};

struct DeploymentEvents {
  List<DeploymentEvent> events;
  int64_t total = 0;

  bool operator==(const DeploymentEvents&) const = default;
  static constexpr auto fields() {
    return std::tuple{field("events", &DeploymentEvents::events),
                      field("total", &DeploymentEvents::total)};
  }
};

struct MetricPoint {
  int64_t t = 0;
  double v = 0;

  bool operator==(const MetricPoint&) const = default;
  static constexpr auto fields() {
    return std::tuple{field("T", &MetricPoint::t),
                      field("V", &MetricPoint::v)};
  }
};

struct MetricSeries {
  std::string name;
  std::string unit;  // "percent", "bytes", "bytes_per_second" or another
  List<MetricPoint> points;

  bool operator==(const MetricSeries&) const = default;
  static constexpr auto fields() {
    return std::tuple{field("name", &MetricSeries::name),
                      field("unit", &MetricSeries::unit),
                      field("points", &MetricSeries::points)};
  }
};

struct DeploymentMetrics {
  int64_t allocations = 0;  // running instances
  std::string range;
  List<MetricSeries> series;
  int64_t stepSeconds = 0;

  bool operator==(const DeploymentMetrics&) const = default;
  static constexpr auto fields() {
    return std::tuple{field("allocations", &DeploymentMetrics::allocations),
                      field("range", &DeploymentMetrics::range),
                      field("series", &DeploymentMetrics::series),
                      field("step_seconds", &DeploymentMetrics::stepSeconds)};
  }
};

struct LogLine {
  Time time;
  std::string stream;
  std::string alloc;  // the instance that wrote the line
  std::string text;

  bool operator==(const LogLine&) const = default;
  static constexpr auto fields() {
    return std::tuple{field("time", &LogLine::time),
                      field("stream", &LogLine::stream),
                      field("alloc", &LogLine::alloc),
                      field("line", &LogLine::text)};
  }
};

// Stored log lines of a deployment.
struct LogHistory {
  Time from;
  Time to;
  List<LogLine> lines;
  int64_t runs = 0;
  bool truncated = false;  // more lines exist than were returned

  bool operator==(const LogHistory&) const = default;
  static constexpr auto fields() {
    return std::tuple{field("from", &LogHistory::from),
                      field("to", &LogHistory::to),
                      field("lines", &LogHistory::lines),
                      field("runs", &LogHistory::runs),
                      field("truncated", &LogHistory::truncated)};
  }
};

// One alert rule.
struct DeploymentAlert {
  std::string id;
  std::string metric;
  std::string unit;
  double threshold = 0;
  int32_t forSeconds = 0;
  bool enabled = false;
  std::string state;
  std::string breachedSince;
  List<std::string> channels;  // channel ids

  bool operator==(const DeploymentAlert&) const = default;
  static constexpr auto fields() {
    return std::tuple{field("id", &DeploymentAlert::id),
                      field("metric", &DeploymentAlert::metric),
                      field("unit", &DeploymentAlert::unit),
                      field("threshold", &DeploymentAlert::threshold),
                      field("for_seconds", &DeploymentAlert::forSeconds),
                      field("enabled", &DeploymentAlert::enabled),
                      field("state", &DeploymentAlert::state),
                      field("breached_since", &DeploymentAlert::breachedSince, omitEmpty),
                      field("channels", &DeploymentAlert::channels, omitEmpty)};
  }
};

struct DeploymentAlertRequest {
  std::string metric;
  double threshold = 0;
  std::optional<int32_t> forSeconds;
  std::optional<bool> enabled;
  std::optional<std::vector<std::string>> channels;  // when given, written as an array even when empty

  bool operator==(const DeploymentAlertRequest&) const = default;
  static constexpr auto fields() {
    return std::tuple{field("metric", &DeploymentAlertRequest::metric),
                      field("threshold", &DeploymentAlertRequest::threshold),
                      field("for_seconds", &DeploymentAlertRequest::forSeconds, omitEmpty),
                      field("enabled", &DeploymentAlertRequest::enabled, omitEmpty),
                      field("channels", &DeploymentAlertRequest::channels, omitEmpty)};
  }
};

struct AuditEntry {
  std::string action;
  std::string actor;
  std::string agent;
  std::string target;
  std::string detail;
  std::string createdAt;

  bool operator==(const AuditEntry&) const = default;
  static constexpr auto fields() {
    return std::tuple{field("action", &AuditEntry::action),
                      field("actor", &AuditEntry::actor),
                      field("agent", &AuditEntry::agent),
                      field("target", &AuditEntry::target),
                      field("detail", &AuditEntry::detail),
                      field("created_at", &AuditEntry::createdAt)};
  }
};

struct AuditLog {
  List<AuditEntry> entries;
  int64_t total = 0;

  bool operator==(const AuditLog&) const = default;
  static constexpr auto fields() {
    return std::tuple{field("entries", &AuditLog::entries),
                      field("total", &AuditLog::total)};
  }
};

// One alert channel.
struct NotificationChannel {
  std::string id;
  std::string name;
  std::string kind;
  bool enabled = false;
  std::string lastSentAt;
  std::string lastError;
  std::string signingKey;  // only in the reply that creates the channel

  bool operator==(const NotificationChannel&) const = default;
  static constexpr auto fields() {
    return std::tuple{field("id", &NotificationChannel::id),
                      field("name", &NotificationChannel::name),
                      field("kind", &NotificationChannel::kind),
                      field("enabled", &NotificationChannel::enabled),
                      field("last_sent_at", &NotificationChannel::lastSentAt, omitEmpty),
                      field("last_error", &NotificationChannel::lastError, omitEmpty),
                      field("signing_key", &NotificationChannel::signingKey, omitEmpty)};
  }
};

}  // namespace vorn::client
