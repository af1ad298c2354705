#pragma once

// The platform's resources as the API sends them, and the requests the
// client sends: plain records with their JSON field lists.

#include "client/records_access.h"
#include "client/records_billing.h"
#include "client/records_deployments.h"
#include "client/records_members.h"
#include "client/records_network.h"
#include "client/records_observation.h"
#include "client/records_orgs.h"
#include "client/records_storage.h"
