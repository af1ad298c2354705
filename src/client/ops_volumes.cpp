// Volumes and snapshots.

#include "client/calls.h"
#include "client/request_path.h"

namespace vorn::client {

using json::Document;

Volume Client::createVolume(const Context& ctx, std::string_view projectID, const CreateVolumeRequest& request) {
  // The project comes from the path argument, and the request record is passed on unchanged as the
  // body.
  return send<Volume>(ctx, "POST", apiPath("/projects/{}/volumes", {projectID}), request);
}

List<Volume> Client::listVolumes(const Context& ctx, std::string_view projectID) {
  // The volumes are the top-level value of the reply, and a null there becomes an empty list.
  return emptyWhenNull(get<List<Volume>>(ctx, apiPath("/projects/{}/volumes", {projectID})));
}

void Client::deleteVolume(const Context& ctx, std::string_view projectID, std::string_view volumeID) {
  sendNothing(ctx, "DELETE", apiPath("/projects/{}/volumes/{}", {projectID, volumeID}));
}

void Client::resizeVolume(const Context& ctx, std::string_view projectID, std::string_view volumeID, int64_t sizeGB) {
  // The size goes out as a JSON number in the unit its key names: 20 gives {"size_gb": 20}.
  // Nothing is returned, so call listVolumes to see the volume afterwards.
  sendOnly(ctx, "POST", apiPath("/projects/{}/volumes/{}/resize", {projectID, volumeID}), Document{{"size_gb", sizeGB}});
}

List<Snapshot> Client::listSnapshots(const Context& ctx, std::string_view projectID, std::string_view volumeID) {
  // Two steps are needed: getUnder takes the list from under "snapshots", then emptyWhenNull
  // covers a null there.
  return emptyWhenNull(
      getUnder<List<Snapshot>>(ctx, apiPath("/projects/{}/volumes/{}/snapshots", {projectID, volumeID}), "snapshots"));
}

std::string Client::createSnapshot(const Context& ctx, std::string_view projectID, std::string_view volumeID,
                                   std::string_view name) {
  // Without a name the body is an empty object, not a "name" with empty text, so leaving the name
  // open differs from asking for an empty one.
  Document body = Document::object();
  if (!name.empty()) body["name"] = std::string(name);
  std::string path = apiPath("/projects/{}/volumes/{}/snapshots", {projectID, volumeID});
  // The lambda refers to the local body, which lives until exchange has returned.
  std::string reply = exchange(ctx, Signing::signedIn, "POST", path, [&] { return encodeBody(body); });
  // Returns the name from the reply, not the argument, so a caller that gave no name still learns
  // which one the snapshot got.
  return withStep("decode response", [&] { return json::decodeMember<std::string>(reply, "name"); });
}

void Client::deleteSnapshot(const Context& ctx, std::string_view projectID, std::string_view volumeID,
                            std::string_view snapshot) {
  // The project, volume and snapshot fill the three placeholders in that order. All are string
  // views, so keep the order when editing.
  sendNothing(ctx, "DELETE", apiPath("/projects/{}/volumes/{}/snapshots/{}", {projectID, volumeID, snapshot}));
}

void Client::restoreSnapshot(const Context& ctx, std::string_view projectID, std::string_view volumeID,
                             std::string_view snapshot) {
  // The snapshot is named in the path alone and no body is given. No result comes back beyond the
  // call ending normally.
  sendNothing(ctx, "POST", apiPath("/projects/{}/volumes/{}/snapshots/{}/restore", {projectID, volumeID, snapshot}));
}

SnapshotPolicy Client::getSnapshotPolicy(const Context& ctx, std::string_view projectID, std::string_view volumeID) {
  // Reads the same path that putSnapshotPolicy writes, and both decode to SnapshotPolicy, so their
  // results can be compared with ==.
  return get<SnapshotPolicy>(ctx, apiPath("/projects/{}/volumes/{}/snapshot-policy", {projectID, volumeID}));
}

SnapshotPolicy Client::putSnapshotPolicy(const Context& ctx, std::string_view projectID, std::string_view volumeID,
                                         const SnapshotPolicyRequest& request) {
  return send<SnapshotPolicy>(ctx, "PUT", apiPath("/projects/{}/volumes/{}/snapshot-policy", {projectID, volumeID}),
                              request);
}

}  // namespace vorn::client
