#pragma once
// The update service's requests, blocking: run them off the event loop. Each version
// or links request logs in anew and uses its token once.
#include "update/service_settings.hpp"

#include <nlohmann/json.hpp>

#include <atomic>
#include <string>

namespace kestrova::update {

// GET of the probe address: any answer, whatever its status, means online. A failure
// to get one is logged at error level with its own text, and means offline.
bool CheckInternetConnection(const ServiceSettings& settings, const std::atomic<bool>* cancel = nullptr);

// The rest throw std::runtime_error when the transport fails, the answer is no JSON or
// lacks what is read from it. The texts never hold the password.
std::string getTokens(const ServiceSettings& settings, const std::string& account_name, const std::string& password,
                      const std::atomic<bool>* cancel = nullptr);
// The first element of the version answer, as it came (it may be no text at all).
nlohmann::json getVersion(const ServiceSettings& settings, const std::string& uid,
                          const std::atomic<bool>* cancel = nullptr);
// The links answer whole: a non-empty array.
nlohmann::json getFiles(const ServiceSettings& settings, const std::string& uid,
                        const std::atomic<bool>* cancel = nullptr);

}  // namespace kestrova::update
