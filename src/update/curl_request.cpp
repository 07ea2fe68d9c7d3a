/*
 * Runs one HTTP exchange through libcurl, and offers its parts for other transfers: a prepared
 * handle, the cancel hook, the failure text and form escaping. perform_request sets everything on
 * the handle and then blocks in curl_easy_perform, which calls collect_body and check_cancel
 * meanwhile. libcurl keeps plain pointers to the header list, the post body, the answer and the
 * failure buffer, so they must live until the transfer ends.
 */
#include "update/curl_request.hpp"

#include <mutex>
#include <stdexcept>

namespace kestrova::update {
namespace {

void global_init_once() {
    static std::once_flag once;
    // Several threads may come here first; the others wait until the one call is done.
    std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

struct Collect {
    std::string* body;
};

std::size_t collect_body(char* data, std::size_t size, std::size_t count, void* user) {
    auto* collect = static_cast<Collect*>(user);
    const std::size_t bytes = size * count;
    // Taking fewer bytes than offered makes libcurl stop with CURLE_WRITE_ERROR, which
    // perform_request turns into its own message. A body of exactly the limit still passes.
    if (collect->body->size() + bytes > answer_size_limit) return 0;
    collect->body->append(data, bytes);
    return bytes;
}

int check_cancel(void* user, curl_off_t, curl_off_t, curl_off_t, curl_off_t) {
    const auto* cancel = static_cast<const std::atomic<bool>*>(user);
    // Any value but 0 makes libcurl abort the transfer.
    return cancel != nullptr && cancel->load() ? 1 : 0;
}

}  // namespace

CurlHandle new_curl_handle(const std::string& url, const std::string& ca_file, const char* protocols,
                           std::string& failure_text) {
    global_init_once();
    CurlHandle handle(curl_easy_init());
    if (!handle) throw std::runtime_error("libcurl не создал соединение");
    CURL* h = handle.get();
    // libcurl writes up to CURL_ERROR_SIZE bytes here, so the string must not be resized or moved
    // while the handle uses it.
    failure_text.assign(CURL_ERROR_SIZE, '\0');
    curl_easy_setopt(h, CURLOPT_ERRORBUFFER, failure_text.data());
    curl_easy_setopt(h, CURLOPT_URL, url.c_str());
    curl_easy_setopt(h, CURLOPT_PROTOCOLS_STR, protocols);
    // Redirects keep to the same list: with "https" alone, one that leads to plain http fails.
    curl_easy_setopt(h, CURLOPT_REDIR_PROTOCOLS_STR, protocols);
    curl_easy_setopt(h, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(h, CURLOPT_SSL_VERIFYPEER, 1L);
    curl_easy_setopt(h, CURLOPT_SSL_VERIFYHOST, 2L);
    if (!ca_file.empty()) curl_easy_setopt(h, CURLOPT_CAINFO, ca_file.c_str());
    return handle;
}

void give_up_on(CURL* handle, const std::atomic<bool>* cancel) {
    // libcurl calls the progress function only while NOPROGRESS is 0.
    curl_easy_setopt(handle, CURLOPT_NOPROGRESS, 0L);
    curl_easy_setopt(handle, CURLOPT_XFERINFOFUNCTION, check_cancel);
    curl_easy_setopt(handle, CURLOPT_XFERINFODATA, cancel);
}

std::string curl_failure(CURLcode code, const std::string& failure_text) {
    std::string text = curl_easy_strerror(code);
    // Read as a C string, since the buffer is filled up with null characters.
    const std::string detail = failure_text.c_str();
    if (!detail.empty()) text += ": " + detail;
    return text;
}

std::string form_escape(std::string_view value) {
    global_init_once();
    char* escaped = curl_easy_escape(nullptr, value.data(), static_cast<int>(value.size()));
    if (escaped == nullptr) throw std::runtime_error("libcurl не смог закодировать значение формы");
    std::string text(escaped);
    curl_free(escaped);
    return text;
}

HttpAnswer perform_request(const HttpRequest& request) {
    // Declared before the handle, so it outlives it.
    std::string failure_text;
    CurlHandle handle = new_curl_handle(request.url, request.ca_file, request.protocols, failure_text);
    CURL* h = handle.get();

    CurlList headers;
    for (const auto& header : request.headers) {
        curl_slist* longer = curl_slist_append(headers.get(), header.c_str());
        // On failure the old list is untouched and still owned by headers. On success longer owns
        // those entries too, so the old pointer is released, not freed, before the reset.
        if (longer == nullptr) throw std::runtime_error("libcurl не принял заголовок");
        (void)headers.release();
        headers.reset(longer);
    }
    if (headers) curl_easy_setopt(h, CURLOPT_HTTPHEADER, headers.get());
    if (request.post_body) {
        curl_easy_setopt(h, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(request.post_body->size()));
        // The body is not copied; its size is given apart, so it may hold null bytes.
        curl_easy_setopt(h, CURLOPT_POSTFIELDS, request.post_body->data());
    }
    curl_easy_setopt(h, CURLOPT_TIMEOUT_MS, static_cast<long>(request.timeout.count()));

    HttpAnswer answer;
    Collect collect{&answer.body};
    curl_easy_setopt(h, CURLOPT_WRITEFUNCTION, collect_body);
    curl_easy_setopt(h, CURLOPT_WRITEDATA, &collect);
    give_up_on(h, request.cancel);

    const CURLcode code = curl_easy_perform(h);
    curl_easy_getinfo(h, CURLINFO_RESPONSE_CODE, &answer.status);
    if (code != CURLE_OK) {
        if (code == CURLE_WRITE_ERROR) throw std::runtime_error("ответ сервиса больше допустимого");
        throw std::runtime_error(curl_failure(code, failure_text));
    }
    return answer;
}

}  // namespace kestrova::update
