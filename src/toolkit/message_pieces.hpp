#pragma once
// A client message too long for one WebSocket message comes in pieces, one after the
// other on one socket: index 0 to count - 1, their texts joined. The whole is bounded;
// a piece out of its order (the socket changed midway) drops what was gathered.
#include "toolkit/protocol.hpp"

#include <cstddef>
#include <string>

namespace kestrova::toolkit {

class MessagePieces {
public:
    explicit MessagePieces(std::size_t limit) : limit_(limit) {}

    enum class Outcome {
        incomplete,    // nothing to act on yet
        whole,         // the message is complete: take it
        too_large,     // the message is larger than the limit: it is dropped, and so are its further pieces
        out_of_order,  // not the piece expected: dropped, with what was gathered
    };
    Outcome add(protocol::ClientPiece piece);
    // The complete message, after Outcome::whole; what is gathered starts anew.
    [[nodiscard]] std::string take();
    // A new socket: the pieces of the old one will not be completed.
    void clear();

private:
    std::size_t limit_;
    std::string gathered_;
    std::size_t expected_ = 0;  // the index of the next piece; 0 when none is pending
    std::size_t count_ = 0;
    bool dropping_ = false;  // the message under way is too large: its pieces go
};

}  // namespace kestrova::toolkit
