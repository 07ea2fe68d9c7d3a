#pragma once
// A modal dialog (q-dialog) whose content is its children. A handler opens it and
// awaits its result: the value given to submit(), or null when it was closed
// without one (close(), a click beside it, the Escape key, the page going away).
#include "ui/toolkit/element.hpp"
#include "ui/toolkit/json.hpp"
#include "ui/toolkit/signal.hpp"

#include <boost/asio/awaitable.hpp>

#include <string>

namespace kestrova::ui::toolkit {

struct DialogOptions {
    bool persistent = false;                   // a click beside it or Escape does not close it
    std::string backdrop_filter = "blur(4px)"; // empty: the plain dimmed backdrop
};

class Dialog {
public:
    Dialog(Element& element, DialogOptions options);
    Dialog(const Dialog&) = delete;
    Dialog& operator=(const Dialog&) = delete;

    [[nodiscard]] Element& element() const { return element_; }
    Element& add(std::string tag) { return element_.add(std::move(tag)); }

    void open();
    void close();                 // result: null
    void submit(Json value);      // closes; result: value
    [[nodiscard]] bool is_open() const { return open_; }
    // Waits until the dialog closes; null at once when it is not open.
    boost::asio::awaitable<Json> result();

    void abandon();  // the page is going away: wake every waiter with null

private:
    void finish(Json value);

    Element& element_;
    Signal closed_;
    Json result_;
    bool open_ = false;
};

}  // namespace kestrova::ui::toolkit
