#pragma once

#include <chrono>
#include <string_view>

namespace vorn::fuzz {

// Sends the bytes on a new connection to 127.0.0.1:port, ends the sending
// side and reads whatever comes back until the server closes the
// connection. Gives false when it did not close within the limit. A server
// that stops reading or resets the connection ends the sending early.
// Throws std::system_error when the connection cannot be made within the
// limit.
bool exchangeOnce(int port, std::string_view bytes, std::chrono::milliseconds limit);

}  // namespace vorn::fuzz
