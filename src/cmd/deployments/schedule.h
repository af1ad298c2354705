#pragma once

#include <ostream>
#include <string>

#include "client/records.h"

namespace vorn::cmd {

// A deployment's start and stop timetable: a heading, then a line for each
// side that has an expression, stop before start, each with the platform's
// next time while the timetable is active. A timetable without expressions
// prints how to set one.
void printSchedule(std::ostream& out, const std::string& app, const client::DeploymentSchedule& schedule);

}  // namespace vorn::cmd
