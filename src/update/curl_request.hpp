#pragma once
// One HTTP exchange through libcurl, blocking; run it off the event loop. Certificates
// are always checked, against the system's store or the bundle given.
#include <curl/curl.h>

#include <atomic>
#include <chrono>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace kestrova::update {

struct CurlHandleFree {
    void operator()(CURL* handle) const { curl_easy_cleanup(handle); }
};
using CurlHandle = std::unique_ptr<CURL, CurlHandleFree>;

struct CurlListFree {
    void operator()(curl_slist* list) const { curl_slist_free_all(list); }
};
using CurlList = std::unique_ptr<curl_slist, CurlListFree>;

// A handle for url with the options every exchange shares: certificate checks on,
// the given CA bundle (empty: the system's), only the protocols named
// ("https" or "http,https"), no signals, a buffer for the failure text.
// `failure_text` must outlive the transfer.
CurlHandle new_curl_handle(const std::string& url, const std::string& ca_file, const char* protocols,
                           std::string& failure_text);

// The transfer gives up once cancel is set (null: never). Takes the progress callback.
void give_up_on(CURL* handle, const std::atomic<bool>* cancel);

// libcurl's own text for a failed transfer, with the detail it wrote into the buffer.
std::string curl_failure(CURLcode code, const std::string& failure_text);

// Percent-encoding of a form value by libcurl: letters, digits and "-._~" stay.
std::string form_escape(std::string_view value);

struct HttpRequest {
    std::string url;
    std::vector<std::string> headers;  // "Name: value", sent exactly as written
    std::optional<std::string> post_body;
    std::chrono::milliseconds timeout{10000};
    const char* protocols = "https";
    std::string ca_file;
    const std::atomic<bool>* cancel = nullptr;  // set: the exchange gives up
};

struct HttpAnswer {
    long status = 0;
    std::string body;
};

// Answers above this size are refused: the service's answers are small documents.
inline constexpr std::size_t answer_size_limit = 1 << 20;

// Throws std::runtime_error with libcurl's text when no whole answer came. The status
// is not judged here.
HttpAnswer perform_request(const HttpRequest& request);

}  // namespace kestrova::update
