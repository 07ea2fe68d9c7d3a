/*
 * Splits a multipart body into part heads and contents while it arrives in pieces of any size.
 * feed passes bytes to consume, a state machine that goes from the preamble through delimiter,
 * head and content, back to the delimiter for the next part, and ends in the epilogue. consume
 * returns how many bytes it is done with, and feed keeps the rest in pending_ for the next call.
 * The sink hears part_begins, then zero or more content calls, then part_ends; a failure ends
 * reading for good.
 */
#include "http/multipart_reader.hpp"

#include "http/multipart_head.hpp"

#include <algorithm>

namespace kestrova::http {

// The searcher holds iterators into delimiter_, so that member must be declared, and thereby
// built, before it.
MultipartReader::MultipartReader(std::string_view boundary, Sink sink)
    : delimiter_("\r\n--" + std::string(boundary)),
      searcher_(delimiter_.cbegin(), delimiter_.cend()),
      sink_(std::move(sink)) {}

// The result counts from the start of text, not from the given offset.
std::size_t MultipartReader::find_delimiter(std::string_view text, std::size_t from) const {
    if (from >= text.size()) return std::string_view::npos;
    const auto found = std::search(text.begin() + static_cast<std::ptrdiff_t>(from), text.end(), searcher_);
    return found == text.end() ? std::string_view::npos : static_cast<std::size_t>(found - text.begin());
}

bool MultipartReader::may_straddle(std::string_view piece) const {
    // The carried bytes already hold a full delimiter, and the bytes that decide whether it counts
    // are still to come.
    if (pending_.size() >= delimiter_.size()) return true;
    for (std::size_t at = 0; at < pending_.size(); ++at) {
        const std::string_view tail = std::string_view(pending_).substr(at);
        if (!std::string_view(delimiter_).starts_with(tail)) continue;
        const std::string_view rest = std::string_view(delimiter_).substr(tail.size());
        // With boundary "X" the delimiter is "\r\n--X". If "ab\r\n" is carried, the tail "\r\n"
        // leaves "--X" to match: a piece starting "--X", or just "-", may complete it, but "zz"
        // can't. A piece shorter than the rest is compared as far as it goes.
        if (rest.starts_with(piece.substr(0, rest.size()))) return true;
    }
    return false;
}

namespace {

// Needs at least one byte, as front() is undefined on an empty view; the caller makes sure of two.
bool ends_delimiter(std::string_view after) {
    return after.starts_with("--") || after.starts_with("\r\n") || after.front() == ' ' || after.front() == '\t';
}

}  // namespace

// The 0 lets consume return a failure directly. It is no count of used bytes, so feed looks at the
// state before it touches pending_.
std::size_t MultipartReader::fail(std::string reason) {
    state_ = State::failed;
    failure_ = std::move(reason);
    return 0;
}

bool MultipartReader::feed(std::string_view piece) {
    if (state_ == State::failed) return false;
    // A piece read without carried bytes is worked on where it lies; only an
    // unfinished tail is copied.
    if (pending_.empty()) {
        const std::size_t used = consume(piece);
        if (state_ != State::failed) pending_.assign(piece.substr(used));
    } else if (state_ == State::content && !may_straddle(piece)) {
        // The few bytes carried over are content after all: no copy of the piece.
        if (!sink_.content(pending_)) {
            fail("чтение части прервано");
            return false;
        }
        pending_.clear();
        const std::size_t used = consume(piece);
        if (state_ != State::failed) pending_.assign(piece.substr(used));
    } else {
        pending_.append(piece);
        // The view points into pending_ itself, so the used bytes may be erased only after consume
        // has returned.
        const std::size_t used = consume(pending_);
        if (state_ != State::failed) pending_.erase(0, used);
    }
    return state_ != State::failed;
}

std::size_t MultipartReader::consume(std::string_view view) {
    std::size_t at = 0;
    for (;;) {
        std::string_view rest = view.substr(at);
        switch (state_) {
            case State::preamble: {
                // The first delimiter may open the body without a line break before it.
                const std::string_view opening = std::string_view(delimiter_).substr(2);
                if (at_body_start_) {
                    // Too few bytes to tell yet: wait while they still match the opening's start.
                    if (rest.size() < opening.size() && opening.starts_with(rest)) return at;
                    at_body_start_ = false;
                    if (rest.starts_with(opening)) {
                        at += opening.size();
                        state_ = State::after_delimiter;
                        continue;
                    }
                }
                const auto found = find_delimiter(rest);
                if (found == std::string_view::npos) {
                    // Only a possible start of the delimiter need be kept.
                    return rest.size() < delimiter_.size() ? at : at + rest.size() - (delimiter_.size() - 1);
                }
                at += found + delimiter_.size();
                state_ = State::after_delimiter;
                continue;
            }
            case State::after_delimiter:
                // Senders may pad the delimiter's line with blanks.
                while (!rest.empty() && (rest.front() == ' ' || rest.front() == '\t')) {
                    // Counted in at, so blanks are used up even if the next line has to wait for
                    // more bytes.
                    ++at;
                    rest.remove_prefix(1);
                }
                // Two bytes are needed to tell the closing "--" from a line break.
                if (rest.size() < 2) return at;
                if (rest.starts_with("--")) {
                    state_ = State::epilogue;
                    continue;
                }
                if (!rest.starts_with("\r\n")) return fail("ошибка после границы части");
                state_ = State::head;  // the line break stays: an empty head ends at once
                continue;
            case State::head: {
                // The limit holds however the head came in: in one piece or byte by byte.
                const auto end = rest.find("\r\n\r\n");
                if (end == std::string_view::npos) {
                    // The blank line may begin at head_limit at the latest, and three of its four
                    // bytes may be there unrecognised. One byte more without a match means it
                    // begins too late.
                    if (rest.size() > head_limit + 3) return fail("заголовки части слишком длинны");
                    return at;
                }
                if (end > head_limit) return fail("заголовки части слишком длинны");
                bool form_data = false;
                // Leaves out the line break kept from the delimiter's line: in "\r\nA: b\r\n\r\n"
                // end is 6, and the 4 bytes from 2 are "A: b". With end 0 the head is empty, and
                // the part fails for lack of a Content-Disposition.
                const FormPartHead head = parse_part_head(rest.substr(2, end > 2 ? end - 2 : 0), form_data);
                if (!form_data) return fail("часть без Content-Disposition: form-data");
                if (!sink_.part_begins(head)) return fail("чтение части прервано");
                at += end + 4;
                state_ = State::content;
                continue;
            }
            case State::content: {
                // A delimiter counts only where a line break or "--" follows it; elsewhere
                // ("--boundaryX") its bytes are content.
                std::size_t from = 0;
                for (;;) {
                    const auto found = find_delimiter(rest, from);
                    if (found == std::string_view::npos) {
                        // The last bytes, one fewer than the delimiter has, may be its start and
                        // must wait. With a 5 byte delimiter and 100 bytes, 96 go out and 4 stay.
                        const std::size_t safe =
                            rest.size() < delimiter_.size() ? 0 : rest.size() - (delimiter_.size() - 1);
                        if (safe > 0 && !sink_.content(rest.substr(0, safe))) return fail("чтение части прервано");
                        return at + safe;
                    }
                    const std::string_view after = rest.substr(found + delimiter_.size());
                    if (after.size() < 2) {
                        if (found > 0 && !sink_.content(rest.substr(0, found))) return fail("чтение части прервано");
                        return at + found;  // the bytes after it decide
                    }
                    if (!ends_delimiter(after)) {
                        // Nothing is handed on yet; the false match goes out with the content
                        // around it.
                        from = found + 1;
                        continue;
                    }
                    if (found > 0 && !sink_.content(rest.substr(0, found))) return fail("чтение части прервано");
                    if (!sink_.part_ends()) return fail("чтение части прервано");
                    // What follows the delimiter stays unread, since after_delimiter decides
                    // between another part and the end.
                    at += found + delimiter_.size();
                    state_ = State::after_delimiter;
                    break;
                }
                continue;
            }
            // Bytes after the closing delimiter are dropped, so none pile up in pending_.
            case State::epilogue: return view.size();
            case State::failed: return at;
        }
    }
}

}  // namespace kestrova::http
