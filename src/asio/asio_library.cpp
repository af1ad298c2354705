// Asio's compiled part (the I/O services, sockets, TLS), built once here
// rather than inline in every file that includes Asio; the files that use it
// see BOOST_ASIO_SEPARATE_COMPILATION through vorn_asio.
#include <boost/asio/impl/src.hpp>
#include <boost/asio/ssl/impl/src.hpp>
