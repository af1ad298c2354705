// Beast's compiled part (HTTP parser, WebSocket framing, error categories),
// built once here; see asio_library.cpp.
#include <boost/beast/src.hpp>
