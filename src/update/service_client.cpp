#include "update/service_client.hpp"

#include "update/curl_request.hpp"
#include "update/service_answers.hpp"

#include <spdlog/spdlog.h>

#include <stdexcept>

namespace kestrova::update {
namespace {

// Accepting fewer bytes than offered makes libcurl stop the transfer with a write error, which the
// probe has to expect.
std::size_t stop_at_first_byte(char*, std::size_t, std::size_t, void*) { return 0; }

nlohmann::json parse_answer(const HttpAnswer& answer, const char* what) {
    return answer_json(answer.body, answer.status, what);
}

nlohmann::json authorised_get(const ServiceSettings& settings, const std::string& path, const std::string& uid,
                              const std::atomic<bool>* cancel, const char* what) {
    // The token is fetched anew for each query and kept nowhere, so there is no expiry to track.
    const std::string token = getTokens(settings, settings.account_name, settings.account_password, cancel);
    HttpRequest request;
    request.url = settings.service_address + path + form_escape(uid);
    request.headers = {"accept: application/json", "Authorization: Bearer " + token};
    request.timeout = settings.request_timeout;
    request.ca_file = settings.ca_file;
    request.cancel = cancel;
    return parse_answer(perform_request(request), what);
}

}  // namespace

bool CheckInternetConnection(const ServiceSettings& settings, const std::atomic<bool>* cancel) {
    std::string failure_text;
    CurlHandle handle = new_curl_handle(settings.probe_address, settings.ca_file, "http,https", failure_text);
    CURL* h = handle.get();
    curl_easy_setopt(h, CURLOPT_TIMEOUT_MS, static_cast<long>(settings.probe_timeout.count()));
    // The answer's first byte is enough; the rest is not read.
    curl_easy_setopt(h, CURLOPT_WRITEFUNCTION, stop_at_first_byte);
    give_up_on(h, cancel);
    const CURLcode code = curl_easy_perform(h);
    long status = 0;
    curl_easy_getinfo(h, CURLINFO_RESPONSE_CODE, &status);
    // Any HTTP status proves that a server was reached. A 200 with a body ends in the write error
    // provoked above and still counts, as does a 404; without any response the status stays 0 and
    // the transfer's error decides.
    if (code == CURLE_OK || status != 0) return true;
    spdlog::error("{}", curl_failure(code, failure_text));
    return false;
}

std::string getTokens(const ServiceSettings& settings, const std::string& account_name, const std::string& password,
                      const std::atomic<bool>* cancel) {
    HttpRequest request;
    request.url = settings.service_address + "/api/auth/token";
    request.headers = {"accept: application/json", "Content-Type: application/X-WWW-form-urlencoded"};
    request.post_body = "username=" + form_escape(account_name) + "&password=" + form_escape(password);
    request.timeout = settings.request_timeout;
    request.ca_file = settings.ca_file;
    request.cancel = cancel;
    return token_of(parse_answer(perform_request(request), "токен"));
}

nlohmann::json getVersion(const ServiceSettings& settings, const std::string& uid, const std::atomic<bool>* cancel) {
    return version_of(authorised_get(settings, "/api/products/get_version_by_uin/", uid, cancel, "версия"));
}

nlohmann::json getFiles(const ServiceSettings& settings, const std::string& uid, const std::atomic<bool>* cancel) {
    return links_of(authorised_get(settings, "/api/files/get_product_urls_by_uin/", uid, cancel, "ссылки"));
}

}  // namespace kestrova::update
