// The update service's module as the program loads it from its folder.
#include "update/linked_service.hpp"
#include "update/request_process.hpp"
#include "update/service_module.hpp"

#include <gtest/gtest.h>
#include <spdlog/spdlog.h>

#include <sstream>
#include <string>
#include <string_view>
#include <vector>

namespace {

using namespace kestrova::update;

TEST(ServiceModule, ComesFromTheProgramsFolderWithItsOwnFunctions) {
    // Kept here and set again at the end, so later tests get the same default logger whatever
    // happens to it meanwhile.
    const auto logger = spdlog::default_logger();
    // The failing folder comes first: a failed load must not be remembered and spoil the good one
    // after it.
    EXPECT_EQ(load_service_module("/nonexistent-folder"), nullptr);
    const ServiceFunctions* functions = load_service_module(std::string(KESTROVA_BINARY_DIR) + "/stage");
    ASSERT_NE(functions, nullptr);
    EXPECT_NE(functions, &linked_service_functions()) << "the tests' own functions, not the module's";
    EXPECT_EQ(load_service_module(std::string(KESTROVA_BINARY_DIR) + "/stage"), functions) << "loaded once";

    // A request without settings fails with its reason, through the module's own code.
    const std::vector<std::string_view> arguments{request_option, probe_request};
    // The uid alone is valid JSON but carries no settings, so the request is recognised, answers 1
    // and writes its failure to the output.
    std::istringstream in(R"({"uid": "p1"})");
    std::ostringstream out;
    EXPECT_EQ(functions->serve_request_if_asked(arguments, in, out), 1);
    EXPECT_NE(out.str().find("\"failure\""), std::string::npos) << out.str();
    std::istringstream unused;
    // Arguments that ask for no request give no exit code at all, which lets a caller carry on
    // with its normal start.
    EXPECT_EQ(functions->serve_request_if_asked({"--no-window"}, unused, out), std::nullopt);
    spdlog::set_default_logger(logger);
}

}  // namespace
