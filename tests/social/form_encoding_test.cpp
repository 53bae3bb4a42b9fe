// Form-style URL encoding: what stays, what becomes "+" and what is escaped, UTF-8 included.
#include "social/form_encoding.h"

#include <gtest/gtest.h>

namespace qm {
namespace {

TEST(FormUrlEncode, SpacesBecomePlusAndEverythingButTheFormSetIsEscaped) {
  const std::pair<std::string, std::string> cases[] = {
      {"Hello World", "Hello+World"},
      {"AZaz09*-._", "AZaz09*-._"},
      {"a+b", "a%2Bb"},
      {"~", "%7E"},
      {"&=?#/%", "%26%3D%3F%23%2F%25"},
      {"line\nnext", "line%0Anext"},
      {"クエ", "%E3%82%AF%E3%82%A8"},
      {"#Quenmora #クエンモラ", "%23Quenmora+%23%E3%82%AF%E3%82%A8%E3%83%B3%E3%83%A2%E3%83%A9"},
      {"", ""},
  };
  for (const auto& [in, want] : cases) EXPECT_EQ(FormUrlEncode(in), want) << in;
}

}  // namespace
}  // namespace qm
