/*
 * Takes the secret from the environment whole or not at all: a value of 31 characters, or one with
 * a blank in it, is dropped with a warning.
 */
#include "app/secret_setting.hpp"

#include <spdlog/spdlog.h>

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <string_view>

namespace kestrova::app {

std::string secret_from_environment() {
    const char* value = std::getenv(secret_variable);
    if (value == nullptr || *value == '\0') return {};
    const std::string_view secret(value);
    // The unsigned char parameter matters, as isalnum is undefined for negative values other than
    // EOF.
    const bool fit = secret.size() >= 32 && std::all_of(secret.begin(), secret.end(), [](unsigned char c) {
                         return std::isalnum(c) || c == '-' || c == '_';
                     });
    if (!fit) {
        // Its value is not logged: it is meant to be secret.
        spdlog::warn("Значение {} не подходит (нужно не меньше 32 букв и цифр), секрет создан заново", secret_variable);
        return {};
    }
    return std::string(secret);
}

}  // namespace kestrova::app
