// What is read from the update service's answers, apart from the transport.
#include "update/service_answers.hpp"

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>

namespace {

using namespace kestrova::update;

std::string nested(std::size_t depth, const std::string& inside) {
    return std::string(depth, '[') + inside + std::string(depth, ']');
}

TEST(ServiceAnswers, AnAnswerNestedTooDeepIsRefusedWhileItIsParsed) {
    // Deep enough to overflow the stack of whoever copies or writes it.
    try {
        (void)answer_json(nested(100000, "\"9.0.1\""), 200, "версия");
        FAIL() << "taken";
    } catch (const std::runtime_error& e) {
        EXPECT_NE(std::string(e.what()).find("слишком глубоко"), std::string::npos) << e.what();
    }
    // As deep as the limit still reads.
    const auto answer = answer_json(nested(max_answer_depth, "\"9.0.1\""), 200, "версия");
    EXPECT_TRUE(version_of(answer).is_array());
    EXPECT_EQ(version_of(answer_json(R"(["9.0.1", "8.0.0"])", 200, "версия")), "9.0.1");
}

}  // namespace
