#pragma once
// Internal to src/http. Sending a finished reply on a connection, with a time
// limit on progress rather than on the whole answer: a large file to a slow
// reader is fine as long as it keeps reading.
#include "http/reply.hpp"

#include <string>

namespace kestrova::http {

// false when the connection must close (write failed, or no keep-alive). buffer:
// the connection's own, kept from one reply to the next.
asio::awaitable<bool> send_reply(beast::tcp_stream& stream, Reply&& reply, unsigned version, bool keep_alive,
                                 bool head_only, std::string& buffer);

}  // namespace kestrova::http
