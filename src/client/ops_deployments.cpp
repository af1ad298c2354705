// Projects and deployments.

#include "client/calls.h"
#include "client/request_path.h"

namespace vorn::client {

using json::Document;

// The list is the whole reply here, with no key around it as in listJobRuns; emptyWhenNull gives
// callers an empty list in place of a null one.
List<Project> Client::listProjects(const Context& ctx) {
  return emptyWhenNull(get<List<Project>>(ctx, apiPath("/projects")));
}

Project Client::createProject(const Context& ctx, std::string_view name) {
  return send<Project>(ctx, "POST", apiPath("/projects"), Document{{"name", std::string(name)}});
}

void Client::deleteProject(const Context& ctx, std::string_view projectID) {
  sendNothing(ctx, "DELETE", apiPath("/projects/{}", {projectID}));
}

List<Deployment> Client::listDeployments(const Context& ctx, std::string_view projectID) {
  return emptyWhenNull(get<List<Deployment>>(ctx, apiPath("/projects/{}/deployments", {projectID})));
}

Deployment Client::getDeployment(const Context& ctx, std::string_view projectID, std::string_view app) {
  return get<Deployment>(ctx, apiPath("/projects/{}/deployments/{}", {projectID, app}));
}

DeploymentStatus Client::getDeploymentStatus(const Context& ctx, std::string_view projectID, std::string_view app) {
  return get<DeploymentStatus>(ctx, apiPath("/projects/{}/deployments/{}/status", {projectID, app}));
}

// Apps and sandboxes are created at the same path. This method sends the request's fields as they
// are, while createSandbox adds a "kind" to tell the platform which one is meant.
DeploymentCreated Client::createDeployment(const Context& ctx, std::string_view projectID,
                                           const CreateDeploymentRequest& request) {
  return send<DeploymentCreated>(ctx, "POST", apiPath("/projects/{}/deployments", {projectID}), request);
}

DeploymentCreated Client::createSandbox(const Context& ctx, std::string_view projectID,
                                        const CreateSandboxRequest& request) {
  auto body = [&] {
    // The kind is set before the request's fields are added. Since emplace keeps an entry that
    // already exists, no field of the request can replace "sandbox".
    json::Output object{{"kind", "sandbox"}};
    json::Output fields = json::toJson(request);
    // The values can be moved out because fields is a local object that is not used after the
    // loop.
    for (auto& [key, value] : fields.items()) object.emplace(key, std::move(value));
    return object;
  };
  return send<DeploymentCreated>(ctx, "POST", apiPath("/projects/{}/deployments", {projectID}), body);
}

// Like stopDeployment, this returns nothing from the reply; a caller that needs the new state has
// to ask for it, for example with getDeploymentStatus.
void Client::resetDeployment(const Context& ctx, std::string_view projectID, std::string_view app) {
  sendNothing(ctx, "POST", apiPath("/projects/{}/deployments/{}/reset", {projectID, app}));
}

void Client::stopDeployment(const Context& ctx, std::string_view projectID, std::string_view app) {
  sendNothing(ctx, "POST", apiPath("/projects/{}/deployments/{}/stop", {projectID, app}));
}

// The path is the one getDeployment reads; only the method tells the two apart.
void Client::deleteDeployment(const Context& ctx, std::string_view projectID, std::string_view app) {
  sendNothing(ctx, "DELETE", apiPath("/projects/{}/deployments/{}", {projectID, app}));
}

// Starting sends no body but does read one: the reply has the same type as that of a new
// deployment, and so has the reply of restartDeployment.
DeploymentCreated Client::startDeployment(const Context& ctx, std::string_view projectID, std::string_view app) {
  return sendEmpty<DeploymentCreated>(ctx, "POST", apiPath("/projects/{}/deployments/{}/start", {projectID, app}));
}

DeploymentCreated Client::restartDeployment(const Context& ctx, std::string_view projectID, std::string_view app) {
  return sendEmpty<DeploymentCreated>(ctx, "POST", apiPath("/projects/{}/deployments/{}/restart", {projectID, app}));
}

// Both sizes are always sent, so a caller who wants to change only one has to pass the current
// value of the other. For cpu 2 and memoryMB 1024 the body is {"cpu": 2, "memory_mb": 1024}.
DeploymentCreated Client::updateDeploymentResources(const Context& ctx, std::string_view projectID,
                                                    std::string_view app, int64_t cpu, int64_t memoryMB) {
  return send<DeploymentCreated>(ctx, "POST", apiPath("/projects/{}/deployments/{}/resources", {projectID, app}),
                                 Document{{"cpu", cpu}, {"memory_mb", memoryMB}});
}

StagedDeployment Client::getStagedDeployment(const Context& ctx, std::string_view projectID, std::string_view app) {
  return get<StagedDeployment>(ctx, apiPath("/projects/{}/deployments/{}/staged", {projectID, app}));
}

// The decision becomes the last path segment: "promote" for the app web gives a path ending in
// /deployments/web/promote, not one below /staged. It has to be one of the two documented words,
// because other operations such as stop and reset use paths of the same shape.
void Client::decideStagedDeployment(const Context& ctx, std::string_view projectID, std::string_view app,
                                    std::string_view decision) {
  sendNothing(ctx, "POST", apiPath("/projects/{}/deployments/{}/{}", {projectID, app, decision}));
}

void Client::setDeploymentEnv(const Context& ctx, std::string_view projectID, std::string_view app,
                              const TextMap& env) {
  Document body = Document::object();
  // A null env and an empty one are different requests: the first sends {"env": null}, the second
  // {"env": {}}. Null has to be checked first, because the cast hands over only the plain map,
  // which cannot express it.
  body["env"] = env.isNull() ? Document(nullptr) : Document(static_cast<const std::map<std::string, std::string>&>(env));
  sendOnly(ctx, "POST", apiPath("/projects/{}/deployments/{}/env", {projectID, app}), body);
}

ImageChange Client::setDeploymentImage(const Context& ctx, std::string_view projectID, std::string_view app,
                                       std::string_view image) {
  return send<ImageChange>(ctx, "POST", apiPath("/projects/{}/deployments/{}/image", {projectID, app}),
                           Document{{"image", std::string(image)}});
}

// The enum is turned into the boolean "enabled": ExecAccess::on sends true, off sends false.
void Client::setExecEnabled(const Context& ctx, std::string_view projectID, std::string_view app, ExecAccess access) {
  sendOnly(ctx, "PATCH", apiPath("/projects/{}/deployments/{}/exec", {projectID, app}),
           Document{{"enabled", access == ExecAccess::on}});
}

DeploymentRevisions Client::listDeploymentRevisions(const Context& ctx, std::string_view projectID,
                                                    std::string_view app, int64_t limit) {
  Query query;
  // A limit of 0 or less is left out, which leaves the number of revisions to the platform; 20
  // adds limit=20. listJobRuns differs here and sends its limit in every case.
  if (limit > 0) query.add("limit", std::to_string(limit));
  return get<DeploymentRevisions>(ctx, apiPath("/projects/{}/deployments/{}/revisions", {projectID, app}) + query.text());
}

// The revision is named in the path, so the request needs no body.
RollbackResult Client::rollbackDeployment(const Context& ctx, std::string_view projectID, std::string_view app,
                                          std::string_view revisionID) {
  return sendEmpty<RollbackResult>(
      ctx, "POST", apiPath("/projects/{}/deployments/{}/revisions/{}/rollback", {projectID, app, revisionID}));
}

// Reading, replacing and deleting the schedule share one path per app and differ only in the
// method, so a change to the path has to be made in all three.
DeploymentSchedule Client::getDeploymentSchedule(const Context& ctx, std::string_view projectID,
                                                 std::string_view app) {
  return get<DeploymentSchedule>(ctx, apiPath("/projects/{}/deployments/{}/schedule", {projectID, app}));
}

DeploymentSchedule Client::putDeploymentSchedule(const Context& ctx, std::string_view projectID,
                                                 std::string_view app, const DeploymentScheduleRequest& request) {
  // The result is read from the reply and is not a copy of the request, so callers see the
  // schedule as the platform reports it.
  return send<DeploymentSchedule>(ctx, "PUT", apiPath("/projects/{}/deployments/{}/schedule", {projectID, app}),
                                  request);
}

void Client::deleteDeploymentSchedule(const Context& ctx, std::string_view projectID, std::string_view app) {
  sendNothing(ctx, "DELETE", apiPath("/projects/{}/deployments/{}/schedule", {projectID, app}));
}

// The caller gets no handle on the run it asked for; runs are looked up with listJobRuns.
void Client::runJob(const Context& ctx, std::string_view projectID, std::string_view app) {
  sendNothing(ctx, "POST", apiPath("/projects/{}/deployments/{}/run", {projectID, app}));
}

List<JobRun> Client::listJobRuns(const Context& ctx, std::string_view projectID, std::string_view app, int64_t limit) {
  // The number can be appended without escaping, since std::to_string yields just digits and
  // perhaps a minus sign. A limit of 0 gives "?limit=0".
  std::string path = apiPath("/projects/{}/deployments/{}/runs", {projectID, app}) + "?limit=" + std::to_string(limit);
  return getUnder<List<JobRun>>(ctx, path, "runs");
}

}  // namespace vorn::client
