/*
 * Checks the header value of attachment_disposition: an ASCII fallback in filename, and the exact
 * name percent-encoded as UTF-8 in filename*.
 */
#include "http/content_disposition.hpp"

#include <gtest/gtest.h>

namespace kestrova::http {
namespace {

TEST(ContentDispositionTest, RussianNameInFilenameStar) {
    EXPECT_EQ(attachment_disposition("Мой урок.lesson"),
              "attachment; filename=\"___ ____.lesson\"; "
              "filename*=UTF-8''%D0%9C%D0%BE%D0%B9%20%D1%83%D1%80%D0%BE%D0%BA.lesson");
}

TEST(ContentDispositionTest, QuotesAndSeparatorsCannotBreakTheHeader) {
    // A quote, backslash, CR and LF each become an underscore; the semicolon may stay, being
    // inside the quotes.
    const auto value = attachment_disposition("a\"b\\c;d\r\n.txt");
    EXPECT_EQ(value, "attachment; filename=\"a_b_c;d__.txt\"; filename*=UTF-8''a%22b%5Cc%3Bd%0D%0A.txt");
}

TEST(ContentDispositionTest, PlainAsciiNameStaysReadable) {
    EXPECT_EQ(attachment_disposition("lesson-1.zip"),
              "attachment; filename=\"lesson-1.zip\"; filename*=UTF-8''lesson-1.zip");
}

}  // namespace
}  // namespace kestrova::http
