#include "toolkit/message_pieces.hpp"

#include <utility>

namespace kestrova::toolkit {

MessagePieces::Outcome MessagePieces::add(protocol::ClientPiece piece) {
    if (piece.index == 0) clear();  // a message begins: one left unfinished is not coming
    if (piece.index != expected_ || (piece.index > 0 && piece.count != count_)) {
        clear();
        return Outcome::out_of_order;
    }
    const bool last = piece.index + 1 == piece.count;
    expected_ = last ? 0 : piece.index + 1;
    count_ = piece.count;
    if (dropping_) {
        if (last) clear();
        return Outcome::incomplete;
    }
    if (gathered_.size() + piece.text.size() > limit_) {
        gathered_ = std::string();
        dropping_ = !last;
        if (last) clear();
        return Outcome::too_large;
    }
    gathered_ += piece.text;
    return last ? Outcome::whole : Outcome::incomplete;
}

std::string MessagePieces::take() {
    std::string whole = std::exchange(gathered_, std::string());
    clear();
    return whole;
}

void MessagePieces::clear() {
    gathered_ = std::string();
    expected_ = 0;
    count_ = 0;
    dropping_ = false;
}

}  // namespace kestrova::toolkit
