#pragma once
// A modal dialog (q-dialog) whose content is its children. A handler opens it and
// awaits its result: the value given to submit(), or null when it was closed
// without one (close(), a click beside it, the Escape key, the element or the page
// going away). The q-dialog element owns it: removing the element ends the dialog.
#include "toolkit/element.hpp"
#include "toolkit/json.hpp"
#include "toolkit/signal.hpp"

#include <boost/asio/awaitable.hpp>

#include <memory>
#include <string>

namespace kestrova::toolkit {

struct DialogOptions {
    bool persistent = false;                    // a click beside it or Escape does not close it
    std::string backdrop_filter = "blur(4px)";  // empty: the plain dimmed backdrop
};

class Dialog {
public:
    Dialog(Element& element, DialogOptions options);
    ~Dialog();  // wakes every waiter with null
    Dialog(const Dialog&) = delete;
    Dialog& operator=(const Dialog&) = delete;

    [[nodiscard]] Element& element() const { return element_; }
    Element& add(std::string tag) { return element_.add(std::move(tag)); }

    void open();
    void close();             // result: null
    void submit(Json value);  // closes; result: value
    [[nodiscard]] bool is_open() const;
    // Waits until the dialog closes; null at once when it is not open. Safe to await
    // while the dialog's element is removed.
    boost::asio::awaitable<Json> result();

    void abandon();  // the page or the element is going away: wake every waiter with null

private:
    // Shared with the waiters and the element's handler, so either may outlive the dialog.
    struct State;

    Element& element_;
    std::shared_ptr<State> state_;
};

}  // namespace kestrova::toolkit
