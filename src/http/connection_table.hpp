#pragma once
// Internal to src/http. The open HTTP connections, so that stop() can close them
// and so that a flood of idle connections cannot use up the process's file
// descriptors: past a limit, the oldest connection that is waiting for a request
// is closed to make room for a new one.
#include "http/beast_types.hpp"

#include <cstddef>
#include <list>

namespace kestrova::http {

struct ConnectionLimits {
    std::size_t total = 512;        // connections of every kind, WebSockets included
    std::size_t before_first = 64;  // new connections that have not sent a request yet
};

class ConnectionTable {
    struct Entry {
        beast::tcp_stream* stream;
        bool waiting = true;   // for the head of a request
        bool served = false;   // a first request has come
        bool closing = false;  // closed to make room; its session has yet to end
    };

public:
    using Id = std::list<Entry>::iterator;

    void set_limits(ConnectionLimits limits) { limits_ = limits; }
    [[nodiscard]] const ConnectionLimits& limits() const { return limits_; }

    // Closes waiting connections, oldest first, until a new one fits beside the
    // others in use (WebSockets); false when every connection is busy.
    bool make_room(std::size_t others_in_use);
    Id add(beast::tcp_stream& stream);
    void remove(Id id);
    // waiting: the connection is between requests (or before its first one).
    void set_waiting(Id id, bool waiting);
    void close_all();

    [[nodiscard]] std::size_t open_count() const { return open_; }

private:
    bool close_oldest_waiting(bool before_first_only);
    void forget(Entry& entry);

    ConnectionLimits limits_;
    std::list<Entry> entries_;
    std::size_t open_ = 0;          // entries not closing
    std::size_t before_first_ = 0;  // of them, waiting and not yet served
};

}  // namespace kestrova::http
