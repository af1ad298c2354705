/*
 * Shortens ids, image references and timestamps for display.
 */
#include "base/short_forms.h"

#include "base/local_time.h"
#include "base/rfc3339.h"

namespace vorn::text {

std::string shortID(std::string_view id) { return std::string(id.size() < 9 ? id : id.substr(id.size() - 8)); }

// Any tag stays: "registry/team/app:1" gives "app:1".
std::string shortImage(std::string_view image) {
  auto slash = image.rfind('/');
  return std::string(slash == std::string_view::npos ? image : image.substr(slash + 1));
}

// Text that does not parse comes back as it was, so nothing is hidden.
std::string when(std::string_view timestamp) {
  auto instant = rfc3339::parse(timestamp);
  return instant ? formatLocal(*instant, TimeOfDay::minutes) : std::string(timestamp);
}

}  // namespace vorn::text
