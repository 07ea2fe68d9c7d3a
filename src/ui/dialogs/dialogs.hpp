#pragma once
// The dialogs of the main page: the rename dialog, which the lesson editor opens, and
// the about dialog.
#include "state/documents.hpp"
#include "state/run_settings.hpp"
#include "toolkit/dialog.hpp"
#include "toolkit/element.hpp"
#include "ui/dialogs/about_dialog.hpp"
#include "ui/dialogs/rename_dialog.hpp"

#include <boost/asio/awaitable.hpp>

namespace kestrova::ui {

class Dialogs {
public:
    Dialogs(toolkit::Element& content, const state::RunSettings& run, const state::Documents& documents);
    Dialogs(const Dialogs&) = delete;
    Dialogs& operator=(const Dialogs&) = delete;

    RenameDialog rename;
    toolkit::Dialog& about;

    // Opens the about dialog, waits for it to close and logs its result: "Yes" after
    // "Ок", null after a click beside it or Escape.
    boost::asio::awaitable<void> show_about();
};

}  // namespace kestrova::ui
