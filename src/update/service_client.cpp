/*
 * Talks to the update service over HTTP and returns its JSON answers. The version and file queries
 * share authorised_get, which first obtains a token with the account's name and password and then
 * sends the query with it, so each query costs two requests. These functions throw runtime_error
 * when an answer has the wrong shape. The connection probe stands apart: it needs no token, logs
 * its failure and answers false.
 */
#include "update/service_client.hpp"

#include "update/curl_request.hpp"

#include <spdlog/spdlog.h>

#include <stdexcept>

namespace kestrova::update {
namespace {

// Accepting fewer bytes than offered makes libcurl stop the transfer with a write error, which the
// probe has to expect.
std::size_t stop_at_first_byte(char*, std::size_t, std::size_t, void*) { return 0; }

// An empty body or an HTML error page is not JSON and throws, with the HTTP status in the text to
// tell such cases apart. The status alone is not judged here: an error status with a JSON body is
// returned like any other document.
nlohmann::json parse_answer(const HttpAnswer& answer, const char* what) {
    nlohmann::json document = nlohmann::json::parse(answer.body, nullptr, false);
    if (document.is_discarded()) {
        throw std::runtime_error(std::string(what) + ": ответ не JSON (статус " + std::to_string(answer.status) + ")");
    }
    return document;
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
    // The values are escaped one by one before joining: a bare "&" or "=" in a password would
    // otherwise be read as a field boundary.
    request.post_body = "username=" + form_escape(account_name) + "&password=" + form_escape(password);
    request.timeout = settings.request_timeout;
    request.ca_file = settings.ca_file;
    request.cancel = cancel;
    const nlohmann::json answer = parse_answer(perform_request(request), "токен");
    const auto token = answer.is_object() ? answer.find("access_token") : answer.end();
    // The order matters: the iterator is dereferenced only after the answer is known to be an
    // object that holds the field.
    if (!answer.is_object() || token == answer.end() || !token->is_string()) {
        throw std::runtime_error("в ответе на запрос токена нет access_token");
    }
    const auto& text = token->get_ref<const std::string&>();
    // It goes into a header line: a line break in it would start another header.
    if (text.find_first_of("\r\n") != std::string::npos) throw std::runtime_error("токен с переводом строки");
    return text;
}

nlohmann::json getVersion(const ServiceSettings& settings, const std::string& uid, const std::atomic<bool>* cancel) {
    const nlohmann::json answer = authorised_get(settings, "/api/products/get_version_by_uin/", uid, cancel, "версия");
    if (!answer.is_array() || answer.empty()) throw std::runtime_error("в ответе о версии нет версии");
    // The service answers with an array, and only its first record is used; an empty one has been
    // refused above, as front() needs an element.
    return answer.front();
}

nlohmann::json getFiles(const ServiceSettings& settings, const std::string& uid, const std::atomic<bool>* cancel) {
    nlohmann::json answer = authorised_get(settings, "/api/files/get_product_urls_by_uin/", uid, cancel, "ссылки");
    if (!answer.is_array() || answer.empty()) throw std::runtime_error("в ответе о ссылках нет ни одной записи");
    // Unlike the version, the whole array is returned, and it has at least one record; what the
    // records hold is left for the caller to check.
    return answer;
}

}  // namespace kestrova::update
