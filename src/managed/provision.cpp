/*
 * Brings an app's declared databases into being, one after the other. provision reads what the
 * project already has, ensureDatabase decides for each spec whether to keep, start or create, and
 * create runs the steps and undoes them when one fails. Made carries the record of finished steps
 * from createSteps to removeHalfMade. The specs should have been through validate, because version
 * and size are passed on here as they stand.
 */
#include "managed/provision.h"

#include <map>
#include <optional>

#include <fmt/format.h>

#include "base/error.h"
#include "base/text.h"
#include "managed/engine.h"
#include "managed/labels.h"
#include "managed/password.h"

namespace vorn::managed {

namespace {

// What one provision call works with, fixed for all its databases.
struct Setting {
  // References and views point at the arguments of provision, so a Setting must not outlive that
  // call.
  const Context& ctx;
  API& api;
  std::string_view projectID;
  std::string_view app;
  Duration interval;
  Duration timeout;
  const Timing& timing;
  Printer print;
  PasswordGenerator generatePassword;
};

// What a creation has made so far, so that a failure removes exactly that.
struct Made {
  std::vector<std::string> secretKeys;  // in the order written
  std::optional<std::string> volumeID;
  bool deployment = false;
};

std::string secretReference(std::string_view key) { return fmt::format("secret:{}", key); }

// Call it only from inside a catch block: it reads and wraps the exception being handled.
[[noreturn]] void throwSecretError() {
  throw wrapCurrentAs(fmt::format(
      "store the database secret: {} (creating secrets needs a token with scope \"all\"; a deploy-scope token can "
      "only use databases that already exist)",
      errorText(std::current_exception())));
}

// The password goes in as a reference to its secret, never as text. The engine label is what
// isManagedDatabase looks for on the next deploy; without it ensureDatabase would refuse this
// deployment as something else's.
client::CreateDeploymentRequest databaseRequest(const Setting& s, const Engine& engine, const Spec& spec,
                                                const Names& names, const std::string& volumeID) {
  return client::CreateDeploymentRequest{
      .appName = names.deployment,
      .image = engine.image(spec.version),
      .cpu = engine.cpu,
      .memoryMB = engine.memoryMB,
      .port = engine.port,
      .env = engine.env(secretReference(names.passwordKey)),
      .labels =
          client::TextMap{{std::string(kEngineLabel), engine.name}, {std::string(kForAppLabel), std::string(s.app)}},
      .healthPath = "/",
      .scaleToZero = false,
      .serviceScope = "internal",
      .healthCheckType = "tcp",
      .healthCheckPort = 0,
      .volumes = client::List<client::VolumeAttachment>({{.volumeID = volumeID, .mountPath = engine.mount}}),
      .minReplicas = 1,
      .maxReplicas = 1,
      .verifyDomains = false,
      .staged = false,
  };
}

// The order follows the dependencies: the deployment refers to the password secret and mounts the
// volume by its ID, so both must exist first. Each step is noted in made only once its call has
// succeeded, which also holds when a later step throws.
void createSteps(const Setting& s, const Engine& engine, const Spec& spec, const Names& names, Made& made) {
  std::string password = s.generatePassword();
  std::string url = engine.url(names.deployment, password);
  for (const auto& [key, value] : {std::pair{names.passwordKey, password}, std::pair{names.urlKey, url}}) {
    try {
      s.api.setSecret(s.ctx, s.projectID, key, value);
    } catch (...) {
      // Comes first so that a run that was stopped is not reported as a problem with the token's
      // scope.
      rethrowIfStopped(s.ctx);
      throwSecretError();
    }
    // If writing the URL fails, only the password's key is listed here, and only that secret is
    // removed.
    made.secretKeys.push_back(key);
  }

  auto volume = withStep(fmt::format("create volume {}", names.volume), [&] {
    return s.api.createVolume(s.ctx, s.projectID, {.name = names.volume, .sizeGB = spec.sizeGB});
  });
  // Noted before the deployment is requested, so that a failure there still removes the volume.
  made.volumeID = volume.id;

  withStep(fmt::format("create database deployment {}", names.deployment),
           [&] { s.api.createDeployment(s.ctx, s.projectID, databaseRequest(s, engine, spec, names, volume.id)); });
  // From here on a failed or timed-out wait deletes the deployment as well.
  made.deployment = true;

  waitHealthy(s.ctx, s.api, s.projectID, names.deployment, s.interval, s.timeout, s.timing);
}

// Deletes what a failed creation made. Runs to its end even when the caller's
// context has ended; its own failures leave things behind that the next
// deploy reports.
void removeHalfMade(const Setting& s, const Names& names, const Made& made) {
  // Detached from the caller's cancellation, since an interrupt is one of the failures that lead
  // here. The one time-out covers all the deletions together.
  const Context cleanup = s.ctx.withoutCancel().withTimeout(kCleanupTimeout);
  // Each step swallows its own error, so one failed deletion does not keep the later ones from
  // being tried.
  auto attempt = [](auto&& step) {
    try {
      step();
    } catch (...) {
    }
  };
  // The deployment goes before the volume it mounts and the secrets it refers to, so neither is
  // taken from under it.
  if (made.deployment) attempt([&] { s.api.deleteDeployment(cleanup, s.projectID, names.deployment); });
  if (made.volumeID) attempt([&] { s.api.deleteVolume(cleanup, s.projectID, *made.volumeID); });
  for (const std::string& key : made.secretKeys) attempt([&] { s.api.deleteSecret(cleanup, s.projectID, key); });
}

void create(const Setting& s, const Engine& engine, const Spec& spec, const Names& names) {
  Made made;
  try {
    createSteps(s, engine, spec, names, made);
  } catch (...) {
    s.print(fmt::format("Removing the half-made database {}.\n", names.deployment));
    removeHalfMade(s, names, made);
    // Passes on the error that stopped the creation; failed deletions never replace it.
    throw;
  }
}

template <class Record>
using Index = std::map<std::string, Record>;

// The key is a pointer to a string member, such as &client::Volume::name.
template <class Record, class Key>
Index<Record> indexBy(const client::List<Record>& records, Key key) {
  Index<Record> index;
  for (const Record& record : records) index.insert_or_assign(record.*key, record);  // a later one counts
  return index;
}

// Leaves an existing database as it is (starting a stopped one), else
// creates it; refuses a name taken by something else and an orphaned volume.
Result ensureDatabase(const Setting& s, const Index<client::Deployment>& deployments,
                      const Index<client::Volume>& volumes, const Spec& spec) {
  const Engine* engine = findEngine(spec.engine);
  if (engine == nullptr) {
    throw Error(
        fmt::format("database {}: engine {} is not supported", text::quoted(spec.name), text::quoted(spec.engine)));
  }
  Result result{.spec = spec, .names = namesFor(s.app, spec.name), .envVar = spec.env};
  const Names& names = result.names;
  // Set before the cases part, so that an existing database also gives the app its reference. The
  // URL itself is never put in the result.
  result.envValue = secretReference(names.urlKey);

  if (auto existing = deployments.find(names.deployment); existing != deployments.end()) {
    if (!isManagedDatabase(existing->second)) {
      throw Error(
          fmt::format("database {}: a deployment called {} exists in this project and is not a managed database",
                      text::quoted(spec.name), text::quoted(names.deployment)));
    }
    if (existing->second.status == "stopped") {
      s.print(fmt::format("Database {} is stopped, starting it.\n", names.deployment));
      withStep(fmt::format("start database {}", names.deployment),
               [&] { s.api.startDeployment(s.ctx, s.projectID, names.deployment); });
      waitHealthy(s.ctx, s.api, s.projectID, names.deployment, s.interval, s.timeout, s.timing);
    } else {
      // Any status other than "stopped" ends up here, and the database's health is not awaited.
      s.print(fmt::format("Database {} exists.\n", names.deployment));
    }
    return result;
  }

  // Must come before create, which stores a newly generated password that would not match the data
  // already on the volume.
  if (volumes.count(names.volume) > 0) {
    throw Error(fmt::format(
        "database {}: the volume {} exists without its deployment. Its data was written with a password that is "
        "no longer known. Delete the volume (vornctl volumes destroy {}) to start fresh, or recreate the "
        "deployment yourself",
        text::quoted(spec.name), text::quoted(names.volume), names.volume));
  }

  s.print(fmt::format("Creating {} database {} ({}, {} GB)...\n", engine->name, names.deployment,
                      engine->image(spec.version), spec.sizeGB));
  create(s, *engine, spec, names);
  s.print(fmt::format("Database {} is ready.\n", names.deployment));
  result.created = true;
  return result;
}

}  // namespace

std::vector<Result> provision(const Context& ctx, API& api, std::string_view projectID, std::string_view app,
                              const std::vector<Spec>& specs, Duration interval, Duration timeout,
                              const Printer& printer, const PasswordGenerator& generator, const Timing& timing) {
  // Defaults are settled here once, so the code below can call print and generatePassword without
  // testing them for emptiness.
  const Setting s{
      .ctx = ctx,
      .api = api,
      .projectID = projectID,
      .app = app,
      .interval = interval == Duration::zero() ? kDefaultPollInterval : interval,
      .timeout = timeout == Duration::zero() ? kDefaultHealthTimeout : timeout,
      .timing = timing,
      .print = printer ? printer : [](const std::string&) {},
      .generatePassword = generator ? generator : [] { return generatePassword(); },
  };

  // Both listings are read once, before the first database.
  auto deployments = indexBy(withStep("list deployments", [&] { return api.listDeployments(ctx, projectID); }),
                             &client::Deployment::appName);
  auto volumes =
      indexBy(withStep("list volumes", [&] { return api.listVolumes(ctx, projectID); }), &client::Volume::name);

  std::vector<Result> results;
  // A throw ends the loop: if the second of three databases fails, the first stays, the third is
  // not touched and the caller gets no results. The listings are not refreshed, so a database
  // created in this loop is not in them.
  for (const Spec& spec : specs) results.push_back(ensureDatabase(s, deployments, volumes, spec));
  return results;
}

}  // namespace vorn::managed
