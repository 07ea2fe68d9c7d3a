#pragma once
// The update offer of the main page. The check runs as a task of its own, so the page
// is built at once, and is shared with every other build (a recent answer given
// again): when the probe said online the two dialogs are built, and when the
// service's version is newer the offer opens over the page. Accepting runs the
// update beside the loop with its progress in the wait dialog; success ends the
// program a second later with the usual exit steps.
#include "state/documents.hpp"
#include "state/run_settings.hpp"
#include "toolkit/element.hpp"
#include "toolkit/page.hpp"
#include "ui/update/update_dialogs.hpp"

#include <boost/asio/awaitable.hpp>

#include <optional>

namespace kestrova::update {
class UpdateClient;
struct CheckAnswer;
}

namespace kestrova::ui {

class UpdateOffer {
public:
    // Without a client (a page served without the update service) nothing is checked.
    UpdateOffer(toolkit::Page& page, const state::RunSettings& run, const state::Documents& documents,
                toolkit::Element& content, update::UpdateClient* client);
    UpdateOffer(const UpdateOffer&) = delete;
    UpdateOffer& operator=(const UpdateOffer&) = delete;

    // Empty until the probe has said online.
    std::optional<OfferDialog> dialog_update;
    std::optional<WaitDialog> dialog_wait;

private:
    void ask();
    static boost::asio::awaitable<void> wait_for_answer(update::UpdateClient& client, std::string uid,
                                                        toolkit::PagePoster poster, UpdateOffer* offer);
    void show(const update::CheckAnswer& answer);
    void load_update();
    boost::asio::awaitable<void> do_update();
    void cancel_update();

    toolkit::Page& page_;
    const state::RunSettings& run_;
    const state::Documents& documents_;
    toolkit::Element& content_;
    update::UpdateClient* client_;
    bool cancelled_ = false;  // this page's run was stopped by the user
};

}  // namespace kestrova::ui
