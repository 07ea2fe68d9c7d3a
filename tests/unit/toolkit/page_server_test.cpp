/*
 * Runs a live server and talks to it as a browser would: a page is loaded over HTTP, its JSON data
 * yields the page id and element ids, and those build the socket and upload addresses used next.
 * The server's loop runs beside the test's thread, so its state is read through on_loop, and what
 * happens later is polled for with wait_until. The page at "/" has a button, an upload box and,
 * when asked for before the load, a download. Uploaded content is recorded in memory, while the
 * upload folder on disk shows whether files were left behind.
 */
#include "http/upload_receiver.hpp"
#include "toolkit/page_server.hpp"
#include "ui/error_pages/error_pages.hpp"

#include "live_server.hpp"

#include <gtest/gtest.h>

#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/read_until.hpp>
#include <boost/asio/streambuf.hpp>
#include <boost/asio/write.hpp>

#include <algorithm>
#include <atomic>
#include <filesystem>
#include <fstream>
#include <thread>

namespace kestrova::toolkit {
namespace {

using testing::http_request;
using testing::LiveServer;
using testing::page_data_of;
using testing::WsClient;
using namespace std::chrono_literals;

// Polls from the test's thread until the condition holds, and gives false once the limit has
// passed. The condition is tried before the clock is read, so it runs at least once even with a
// limit of zero. It only yields between tries, because the awaited work goes on elsewhere.
template <class Condition>
bool wait_until(Condition condition, std::chrono::milliseconds limit = 10s) {
    const auto deadline = std::chrono::steady_clock::now() + limit;
    while (!condition()) {
        if (std::chrono::steady_clock::now() > deadline) return false;
        std::this_thread::yield();
    }
    return true;
}

// Finds the first record with the tag, so it names one element only while the page has a single
// one of that kind. The pointer leads into the given JSON, which must outlive it, and is null when
// no record matches.
const Json* record_of(const Json& elements, const std::string& tag) {
    for (const auto& record : elements)
        if (record["tag"] == tag) return &record;
    return nullptr;
}

// Gives each test a server of its own. The page builder and the upload handler reach the members
// through this, from the loop, so a test sets them before a request or reads them through on_loop.
class PageServerTest : public ::testing::Test {
protected:
    void SetUp() override {
        ui::install_error_pages(live.server(), live.host());
        serve_page(live.host(), "/", [this](Page& page) -> boost::asio::awaitable<void> {
            auto& button = page.add("q-btn").prop("label", "Нажми");
            button.on("click", [&page, &button](EventArgs) -> boost::asio::awaitable<void> {
                // The changed prop travels ahead of the toast: a pending update goes out before a
                // message queued after it. The socket test reads them in that order.
                button.prop("label", "Нажато");
                page.notify("Готово");
                co_return;
            });
            auto& box = page.add("q-uploader").prop("multiple", true);
            box.on_upload(
                upload_folder, [this](http::UploadedFile file) -> boost::asio::awaitable<http::UploadVerdict> {
                    // The file name picks the outcome: this one throws, which fails the whole
                    // request, the next is refused with a reason while later files still go on,
                    // and other names are recorded.
                    if (file.name == "сбой.txt") throw std::runtime_error("обработчик упал");
                    if (file.name == "отказ.txt") co_return http::UploadVerdict::refusal("Файл не сохранён");
                    std::ifstream in(file.path, std::ios::binary);
                    // The content is read while the handler runs, because a file it does not move
                    // away is removed once the upload is over.
                    const std::string content((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
                    received.push_back(file.name + "=" + content);
                    received_in.push_back(file.path.parent_path());
                    co_return http::UploadVerdict{};
                });
            page.run_js("first()");
            // Read while the page is built, so a test sets offer_download and download_file before
            // load(). The offer is queued behind first(), and a client reads the script first.
            if (offer_download) page.download(download_file, "мой_урок.lesson");
            co_return;
        });
        // The co_return after the throw is not reached, but it makes the lambda a coroutine. The
        // exception then comes out when the build is awaited; without it the call itself would
        // throw.
        serve_page(live.host(), "/broken", [](Page&) -> boost::asio::awaitable<void> {
            throw std::runtime_error("сбой построения");
            co_return;
        });
        // Started last, so the routes are in place before a request can arrive.
        live.start();
    }

    // Loads a page as a browser would and returns its data. The server now holds a page that waits
    // for its socket, so a test that needs it must connect within the connect limit. EXPECT is
    // used because a gtest ASSERT cannot return from a function that gives a value.
    Json load(const std::string& target = "/") {
        const auto answer = http_request(live.port(), "GET", target);
        EXPECT_EQ(answer.status, 200);
        return page_data_of(answer.body);
    }

    // The registry is used by the loop, so its size is read there and not from the test's thread.
    std::size_t pages() {
        return live.on_loop([this] { return live.host().pages().size(); });
    }

    // Two seconds leave a test time to open a socket after its load, and pages left without one
    // still end.
    LiveServer live{PageTimeouts{.connect = 2000ms, .reconnect = 2000ms}};
    std::vector<std::string> received;  // touched on the loop only
    // The folder of each recorded file, index for index with received, and like it written on the
    // loop.
    std::vector<std::filesystem::path> received_in;
    // The process id keeps test runs going on at the same time out of each other's folder. The
    // folder is not made here: the first upload has to do that.
    const std::filesystem::path upload_folder =
        std::filesystem::temp_directory_path() / ("toolkit-uploads-" + std::to_string(::getpid()));

    // A test without uploads leaves no folder, which remove_all accepts without an error.
    void TearDown() override { std::filesystem::remove_all(upload_folder); }

    // Files left in the upload folder.
    [[nodiscard]] std::size_t files_left() const {
        // With an error code a missing folder gives the end iterator, so the count is zero instead
        // of an exception.
        std::error_code ignored;
        std::size_t count = 0;
        for (auto it = std::filesystem::directory_iterator(upload_folder, ignored);
             it != std::filesystem::directory_iterator(); ++it)
            ++count;
        return count;
    }
    bool offer_download = false;
    std::filesystem::path download_file;
};

TEST_F(PageServerTest, PageRouteSendsHtmlWithTheTreeAndTheClientAssetsOffline) {
    const auto answer = http_request(live.port(), "GET", "/");
    ASSERT_EQ(answer.status, 200);
    EXPECT_EQ(answer.headers.at("content-type"), "text/html; charset=utf-8");
    EXPECT_EQ(answer.headers.at("cache-control"), "no-store");
    // Frames, pictures, media, connections and forms only of this origin: the page
    // can take the browser to no other server of the machine, with the run's cookie.
    EXPECT_EQ(answer.headers.at("content-security-policy"),
              "frame-src 'self'; img-src 'self' data: blob:; media-src 'self'; connect-src 'self'; "
              "form-action 'self'; frame-ancestors 'self'");
    const Json data = page_data_of(answer.body);
    EXPECT_EQ(data["page"].get<std::string>().size(), 32u);
    ASSERT_NE(record_of(data["elements"], "q-btn"), nullptr);
    EXPECT_EQ((*record_of(data["elements"], "q-btn"))["props"]["label"], "Нажми");
    // Sending the HTML does not finish the page: it stays registered, waiting for the socket of
    // its client.
    EXPECT_EQ(pages(), 1u);

    const std::string& assets = live.host().assets_path();
    for (const std::string asset : {"/client.js", "/vue/vue.global.prod.js", "/quasar/quasar.umd.prod.js",
                                    "/quasar/quasar.prod.css", "/quasar/lang/ru.umd.prod.js",
                                    "/material-icons/material-icons.css"}) {
        // The quotes are part of the search, so the HTML must name the whole versioned path and
        // not merely contain it. The next two requests show that both the versioned and the plain
        // path serve the file.
        EXPECT_NE(answer.body.find('"' + assets + asset + '"'), std::string::npos) << asset;
        EXPECT_EQ(http_request(live.port(), "GET", assets + asset).status, 200) << asset;
        EXPECT_EQ(http_request(live.port(), "GET", "/_internal/web" + asset).status, 200) << asset;
    }
    EXPECT_EQ(answer.body.find("{{"), std::string::npos);  // every placeholder filled
    // The search is for the bare letters, so even a label containing "http" would fail here, not
    // only a link.
    EXPECT_EQ(answer.body.find("http"), std::string::npos);  // no address outside the program
}

// The assets under the versioned path are kept by the browser for good and still
// carry validators; the same files under the plain path, and the page, are asked again.
TEST_F(PageServerTest, VersionedAssetsAreKeptForGoodAndThePageIsNot) {
    const std::string& assets = live.host().assets_path();
    ASSERT_TRUE(assets.starts_with("/_internal/web/"));
    // The prefix is 15 characters and the version 16, 31 in all, with no slash at the end; asset
    // names bring their own, as in "/client.js".
    EXPECT_EQ(assets.size(), std::string("/_internal/web/").size() + 16);
    const auto kept = http_request(live.port(), "GET", assets + "/client.js");
    ASSERT_EQ(kept.status, 200);
    EXPECT_EQ(kept.headers.at("cache-control"), "public, max-age=31536000, immutable");
    ASSERT_TRUE(kept.headers.contains("etag"));
    EXPECT_TRUE(kept.headers.contains("last-modified"));
    // Sending the tag back must give 304 with an empty body: although the answer is marked
    // immutable, a browser that asks again is not sent the file a second time.
    const auto again =
        http_request(live.port(), "GET", assets + "/client.js", {{"If-None-Match", kept.headers.at("etag")}});
    EXPECT_EQ(again.status, 304);
    EXPECT_TRUE(again.body.empty());

    EXPECT_EQ(http_request(live.port(), "GET", "/_internal/web/client.js").headers.at("cache-control"), "no-cache");
    EXPECT_EQ(http_request(live.port(), "GET", "/").headers.at("cache-control"), "no-store");
    // Another version is no path of this run's assets.
    EXPECT_EQ(http_request(live.port(), "GET", "/_internal/web/0123456789abcdef/client.js").status, 404);
}

TEST_F(PageServerTest, SocketDeliversQueuedScriptsEventsAndUpdates) {
    const Json data = load();
    const int button = (*record_of(data["elements"], "q-btn"))["id"];
    WsClient client(live.port(), "/_ws?page=" + data["page"].get<std::string>());
    // The script was queued while the page was being built, before there was a socket, and is the
    // first thing the client receives.
    EXPECT_EQ(client.read()["code"], "first()");

    client.send({{"type", "event"}, {"id", button}, {"name", "click"}, {"args", Json::array()}});
    const Json update = client.read();
    ASSERT_EQ(update["type"], "update");
    // The update carries the changed button as its first element, and the toast follows as a
    // message of its own.
    EXPECT_EQ(update["elements"][0]["props"]["label"], "Нажато");
    const Json toast = client.read();
    EXPECT_EQ(toast["type"], "notify");
    EXPECT_EQ(toast["text"], "Готово");
}

TEST_F(PageServerTest, ALoadOfTheSameDataPaintsTheFirstScreenItsClientReported) {
    const auto first = http_request(live.port(), "GET", "/");
    // With no stored screen for this data, the page asks its client to report one by means of the
    // attribute. Once a screen is stored, the second load below no longer carries it.
    EXPECT_NE(first.body.find("<div id=\"app\" data-keep-first-screen></div>"), std::string::npos);
    EXPECT_EQ(first.body.find("page-first-screen"), std::string::npos);
    const Json data = page_data_of(first.body);
    {
        WsClient client(live.port(), "/_ws?page=" + data["page"].get<std::string>());
        EXPECT_EQ(client.read()["code"], "first()");
        // The report holds what the next load needs to paint: the markup, the class and style of
        // the body, and the window size they were made for.
        client.send({{"type", "first_screen"}, {"markup", "<button>Нажми</button>"}, {"bodyClass", "desktop"},
                     {"bodyStyle", "--q-primary: #1976d2"}, {"width", 1440}, {"height", 900}});
        // Once per page: a second report is not taken.
        client.send({{"type", "first_screen"}, {"markup", "<button>Другое</button>"}, {"bodyClass", ""},
                     {"bodyStyle", ""}, {"width", 1440}, {"height", 900}});
        const int button = (*record_of(data["elements"], "q-btn"))["id"];
        // The click serves as a barrier. Messages of one socket are handled in order, so its
        // update proves that both reports were already taken in before the next load.
        client.send({{"type", "event"}, {"id", button}, {"name", "click"}, {"args", Json::array()}});
        EXPECT_EQ(client.read()["type"], "update");  // every message before it was taken in
    }
    // The click changed only the first page's button. This load builds a new page labelled "Нажми"
    // again, so its data matches the reported screen.
    const auto second = http_request(live.port(), "GET", "/");
    EXPECT_NE(second.body.find("<body class=\"desktop\" style=\"--q-primary: #1976d2\">"), std::string::npos);
    // The stored screen is bound to the reported size, 1440 by 900, through a media condition,
    // since the markup was laid out for that window.
    EXPECT_NE(second.body.find("(width: 1440px) and (height: 900px)"), std::string::npos);
    EXPECT_NE(second.body.find("<button>Нажми</button></div></div>"), std::string::npos);
    EXPECT_EQ(second.body.find("Другое"), std::string::npos);
    EXPECT_EQ(second.body.find("data-keep-first-screen"), std::string::npos);
    // Another page of its own data, the page id aside.
    EXPECT_NE(page_data_of(second.body)["page"], data["page"]);
}

TEST_F(PageServerTest, AClientOfAPageThatIsGoneIsToldToReload) {
    // The id has the usual 32 characters but belongs to no page. The socket is still accepted, so
    // that the client can be told to reload.
    WsClient client(live.port(), "/_ws?page=0123456789abcdef0123456789abcdef");
    EXPECT_EQ(client.read()["type"], "reload");
}

TEST_F(PageServerTest, ASecondClientOfALivePageIsToldToReloadAndTheFirstKeepsIt) {
    const Json data = load();
    const auto target = "/_ws?page=" + data["page"].get<std::string>();
    WsClient first(live.port(), target);
    EXPECT_EQ(first.read()["code"], "first()");
    // PageTransport::attach would hand the page over to a newer socket, so the server has to turn
    // the second client away before that.
    WsClient second(live.port(), target);
    EXPECT_EQ(second.read()["type"], "reload");
    const int button = (*record_of(data["elements"], "q-btn"))["id"];
    // An answer to this click shows that the first socket is still the one attached.
    first.send({{"type", "event"}, {"id", button}, {"name", "click"}, {"args", Json::array()}});
    EXPECT_EQ(first.read()["elements"][0]["props"]["label"], "Нажато");
}

TEST_F(PageServerTest, HeadAndOtherMethodsBuildNoPage) {
    EXPECT_EQ(http_request(live.port(), "HEAD", "/").status, 200);
    // The Origin header lets the request get as far as the method check; a POST without it is
    // refused with 403 in the upload test.
    const auto put = http_request(live.port(), "PUT", "/", {{"Origin", "http://localhost:" + std::to_string(live.port())}});
    EXPECT_EQ(put.status, 405);
    EXPECT_EQ(put.headers.at("allow"), "GET, HEAD");
    // Neither answer left a page behind. The load that follows shows that the same counter does
    // rise for a GET.
    EXPECT_EQ(pages(), 0u);
    load();
    EXPECT_EQ(pages(), 1u);
}

TEST_F(PageServerTest, UploadsReachTheElementsHandlerWithPlainNames) {
    const Json data = load();
    const int box = (*record_of(data["elements"], "q-uploader"))["id"];
    // The address is made of the page id and the element id, and on_upload puts the same address
    // into the box's url prop for the client.
    const auto address = "/_upload/" + data["page"].get<std::string>() + "/" + std::to_string(box);
    EXPECT_EQ((*record_of(data["elements"], "q-uploader"))["props"]["url"], address);

    const std::string boundary = "XyZ";
    // Builds one part: the delimiter, its headers, a blank line, the content and the line break
    // that belongs to the next delimiter. The closing delimiter is added once, after the last
    // part.
    auto part = [&](const std::string& name, const std::string& content) {
        return "--" + boundary + "\r\nContent-Disposition: form-data; name=\"file\"; filename=\"" + name +
               "\"\r\nContent-Type: application/octet-stream\r\n\r\n" + content + "\r\n";
    };
    // Three parts but two files: "../../escape.txt" is cut down to "escape.txt", and ".." leaves
    // no usable name, so that part is skipped. The explicit length 5 keeps the zero byte at the
    // end of the picture, which shows that content is not treated as text.
    const std::string body = part("../../escape.txt", "один") + part("рисунок.png", std::string("\x89PNG\0", 5)) +
                             part("..", "x") + "--" + boundary + "--\r\n";
    const testing::Headers form = {{"Content-Type", "multipart/form-data; boundary=" + boundary},
                                   {"Origin", "http://localhost:" + std::to_string(live.port())}};

    const auto answer = http_request(live.port(), "POST", address, form, body);
    ASSERT_EQ(answer.status, 200) << answer.body;
    EXPECT_EQ(Json::parse(answer.body)["files"], 2);
    const auto got = live.on_loop([this] { return received; });
    EXPECT_EQ(got, (std::vector<std::string>{"escape.txt=один", "рисунок.png=" + std::string("\x89PNG\0", 5)}));
    // Received in the box's folder (made when missing); what the handler did not take is gone.
    EXPECT_EQ(live.on_loop([this] { return received_in; }),
              (std::vector<std::filesystem::path>{upload_folder, upload_folder}));
    EXPECT_EQ(files_left(), 0u);

    // One request that must be turned away, with the status expected for it.
    struct Refused {
        std::string target;
        testing::Headers headers;
        std::string body;
        int status;
    };
    // The cases keep a valid form while the address is wrong, then a right address with a body
    // that is no form, and last a right address and body with only the first header, the content
    // type.
    const std::vector<Refused> refused = {
        {"/_upload/" + data["page"].get<std::string>() + "/999999", form, body, 404},
        {"/_upload/nopage/" + std::to_string(box), form, body, 404},
        {"/_upload/" + data["page"].get<std::string>() + "/x", form, body, 404},
        {address + "x", form, body, 404},     // an id is read whole
        {address + "/1", form, body, 404},
        {address, form, "not a form", 400},
        {address, {form[0]}, body, 403},  // no Origin: refused by the server
    };
    for (const auto& r : refused)
        EXPECT_EQ(http_request(live.port(), "POST", r.target, r.headers, r.body).status, r.status) << r.target;
    // Still the two files of the accepted upload: none of the refused requests got as far as the
    // handler.
    EXPECT_EQ(live.on_loop([this] { return received.size(); }), 2u);
}

// A file of several megabytes written piece by piece, with bytes that start the
// delimiter without finishing it; and uploads that fail leave nothing behind.
TEST_F(PageServerTest, UploadsAreWrittenAsTheyArriveAndFailedOnesLeaveNothing) {
    const Json data = load();
    const int box = (*record_of(data["elements"], "q-uploader"))["id"];
    const auto address = "/_upload/" + data["page"].get<std::string>() + "/" + std::to_string(box);
    const std::string origin = "http://localhost:" + std::to_string(live.port());
    const testing::Headers form = {{"Content-Type", "multipart/form-data; boundary=XyZ"}, {"Origin", origin}};
    const std::string part_head =
        "--XyZ\r\nContent-Disposition: form-data; name=\"file\"; filename=\"фильм.mp4\"\r\n\r\n";

    std::string film;
    // Each 97th piece, from the first on, is "\r\n--Xy", the delimiter but for its last letter;
    // the piece after it is of small letters, so no real delimiter arises. The other pieces vary
    // from 1000 to 1012 bytes, which moves these false starts to changing offsets. The loop ends
    // at 6 MiB or just above.
    for (int i = 0; film.size() < 6 * 1024 * 1024; ++i)
        film += (i % 97 == 0) ? std::string("\r\n--Xy") : std::string(1000 + i % 13, static_cast<char>('a' + i % 26));
    const auto answer = http_request(live.port(), "POST", address, form, part_head + film + "\r\n--XyZ--\r\n");
    ASSERT_EQ(answer.status, 200) << answer.body;
    const auto got = live.on_loop([this] { return received; });
    ASSERT_EQ(got.size(), 1u);
    // Compared inside EXPECT_TRUE so that a failure prints the two sizes instead of megabytes of
    // content.
    EXPECT_TRUE(got[0] == "фильм.mp4=" + film) << got[0].size() << " bytes instead of " << film.size();
    EXPECT_EQ(files_left(), 0u);

    // The first body stops in the middle of the content. The second ends its file properly, but an
    // ordinary delimiter follows where the closing one belongs, so the form is still incomplete.
    for (const auto& [name, body] : std::vector<std::pair<std::string, std::string>>{
             {"broken off inside the form", part_head + "начало"},
             {"no closing delimiter", part_head + "всё\r\n--XyZ\r\n"}}) {
        EXPECT_EQ(http_request(live.port(), "POST", address, form, body).status, 400) << name;
        EXPECT_EQ(files_left(), 0u) << name;
    }

    // A handler that fails: the files after it never reach it and are not left behind.
    const std::string two_files = part_head + "x\r\n" +
                                  "--XyZ\r\nContent-Disposition: form-data; name=\"file\"; filename=\"после.txt\"\r\n\r\n" +
                                  "y\r\n--XyZ--\r\n";
    std::string failing = two_files;
    // Only the first occurrence is replaced, so the first file gets the failing name and
    // "после.txt" stays behind it.
    failing.replace(failing.find("фильм.mp4"), std::string("фильм.mp4").size(), "сбой.txt");
    EXPECT_EQ(http_request(live.port(), "POST", address, form, failing).status, 500);
    EXPECT_EQ(files_left(), 0u);
    // The one entry is the film. Neither the broken forms nor the files of the failed request
    // added another, so even the complete file in the form without an end was not handed over.
    EXPECT_EQ(live.on_loop([this] { return received.size(); }), 1u);

    // A file the handler refuses: the answer is a failure with its reason, the files
    // after it are still handled.
    std::string refused = two_files;
    // The same two files, the first now refused. "после.txt" is still recorded, which raises the
    // count from one to two.
    refused.replace(refused.find("фильм.mp4"), std::string("фильм.mp4").size(), "отказ.txt");
    const auto refusal = http_request(live.port(), "POST", address, form, refused);
    EXPECT_EQ(refusal.status, 500);
    EXPECT_EQ(refusal.body, "Файл не сохранён");
    EXPECT_EQ(files_left(), 0u);
    EXPECT_EQ(live.on_loop([this] { return received.size(); }), 2u);

    boost::asio::io_context io;
    // Writes the request head by hand so that Content-Length can promise more than is sent. The
    // Origin and the cookie have to be right, or the request would be refused for them and the
    // length would not be tested.
    auto raw_head = [&](std::uint64_t length) {
        return "POST " + address + " HTTP/1.1\r\nHost: localhost:" + std::to_string(live.port()) + "\r\nOrigin: " +
               origin + "\r\nCookie: " + testing::secret_cookie(live.port()) +
               "\r\nContent-Type: multipart/form-data; boundary=XyZ\r\nContent-Length: " + std::to_string(length) +
               "\r\n\r\n";
    };
    // More than the disk holds: refused before a byte of the body is read.
    {
        boost::asio::ip::tcp::socket socket(io);
        socket.connect({boost::asio::ip::make_address("127.0.0.1"), live.port()});
        // The promised length is 2 to the power 39, 512 GiB, yet only the head and the start of
        // one part are sent, so the answer can rest on nothing but the promise.
        boost::asio::write(socket, boost::asio::buffer(raw_head(1ull << 39) + part_head));
        boost::asio::streambuf refusal;
        boost::asio::read_until(socket, refusal, "\r\n");
        // Twelve characters cover "HTTP/1.1", the space and the three digits of the status; the
        // reason text is left out.
        const std::string status_line(boost::asio::buffers_begin(refusal.data()),
                                      boost::asio::buffers_begin(refusal.data()) + 12);
        EXPECT_EQ(status_line, "HTTP/1.1 507");
        EXPECT_EQ(files_left(), 0u);
    }
    // A client gone halfway: the file being written goes with it.
    {
        boost::asio::ip::tcp::socket socket(io);
        socket.connect({boost::asio::ip::make_address("127.0.0.1"), live.port()});
        // 100,000,000 bytes are promised and about 3 MiB sent, so the server has a file open and
        // waits for the rest while the checks below run.
        boost::asio::write(socket,
                           boost::asio::buffer(raw_head(100'000'000) + part_head + std::string(3 * 1024 * 1024, 'v')));
        EXPECT_TRUE(wait_until([this] { return files_left() == 1; }));
        // A start of the program beside this one leaves the file being written alone.
        http::remove_interrupted_uploads(upload_folder);
        EXPECT_EQ(files_left(), 1u);
    }
    // The socket closed at the end of the block above. The server learns of it on its own loop, so
    // the removal is waited for and not expected at once.
    EXPECT_TRUE(wait_until([this] { return files_left() == 0; }));
    EXPECT_EQ(live.on_loop([this] { return received.size(); }), 2u);
}

// Only ".upload-Ab12Cd" goes: a plain file with the prefix at the start of its name and six
// characters after it. "short" has five, "x.upload-Ab12Cd" starts differently, and
// ".upload-Folder" has the right name form but is a directory.
TEST(InterruptedUploads, WhatAKilledRunLeftIsRemovedAndNothingElse) {
    const auto folder = std::filesystem::temp_directory_path() / ("toolkit-uploads-" + std::to_string(::getpid()));
    // Makes the upload folder too, as the parent of this one.
    std::filesystem::create_directories(folder / ".upload-Folder");
    for (const char* name : {".upload-Ab12Cd", ".upload-short", "x.upload-Ab12Cd", "фото.png"})
        std::ofstream(folder / name) << "x";

    http::remove_interrupted_uploads(folder);

    std::vector<std::string> left;
    for (const auto& entry : std::filesystem::directory_iterator(folder)) left.push_back(entry.path().filename());
    // A directory is listed in no fixed order, so the names are sorted before they are compared.
    std::sort(left.begin(), left.end());
    EXPECT_EQ(left, (std::vector<std::string>{".upload-Folder", ".upload-short", "x.upload-Ab12Cd", "фото.png"}));
    std::filesystem::remove_all(folder);
}

TEST_F(PageServerTest, DownloadAddressWorksOnce) {
    download_file = std::filesystem::temp_directory_path() / ("toolkit-download-" + std::to_string(::getpid()));
    std::ofstream(download_file, std::ios::binary) << "архив";
    offer_download = true;
    const Json data = load();
    WsClient client(live.port(), "/_ws?page=" + data["page"].get<std::string>());
    client.read();  // first()
    const Json offer = client.read();
    ASSERT_EQ(offer["type"], "download");
    EXPECT_EQ(offer["filename"], "мой_урок.lesson");

    const auto first = http_request(live.port(), "GET", offer["url"]);
    EXPECT_EQ(first.status, 200);
    EXPECT_EQ(first.body, "архив");
    EXPECT_NE(first.headers.at("content-disposition").find("attachment"), std::string::npos);
    // The first GET used the address up. The file is still on disk, so the 404 is about the
    // address and not about a missing file.
    EXPECT_EQ(http_request(live.port(), "GET", offer["url"]).status, 404);
    std::filesystem::remove(download_file);
}

TEST_F(PageServerTest, AFailingBuildGivesTheErrorPageAndLeavesNoPage) {
    const auto answer = http_request(live.port(), "GET", "/broken");
    EXPECT_EQ(answer.status, 500);
    // The elements are searched as one text, so the test does not depend on which element of the
    // error page holds the message.
    const std::string texts = page_data_of(answer.body)["elements"].dump();
    EXPECT_NE(texts.find("Извините возникла проблема."), std::string::npos);
    // Only the error page itself is left, waiting for its client.
    EXPECT_EQ(pages(), 1u);
}

TEST_F(PageServerTest, ManyLoadsLeaveNoPagesBehind) {
    // A second server with short limits, so that the test does not have to wait out the two
    // seconds of the fixture's own.
    LiveServer quick{PageTimeouts{.connect = 100ms, .reconnect = 100ms}};
    serve_page(quick.host(), "/", [](Page& page) -> boost::asio::awaitable<void> {
        for (int i = 0; i < 30; ++i) page.add("q-btn").prop("label", std::to_string(i));
        co_return;
    });
    quick.start();
    // No socket is opened for these loads, so the pages can go only by being pushed out by newer
    // ones or by running out of their connect time.
    for (int i = 0; i < 300; ++i) ASSERT_EQ(http_request(quick.port(), "GET", "/").status, 200);
    EXPECT_TRUE(wait_until([&] { return quick.on_loop([&] { return quick.host().pages().size(); }) == 0; }));
}

}  // namespace
}  // namespace kestrova::toolkit
