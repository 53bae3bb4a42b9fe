/*
 * Checks, with plain strings and no server, how a reference found in a page becomes a full address
 * and how an address's scheme is read.
 */
#include "backends/litehtml/page_address.h"

#include <gtest/gtest.h>

namespace qm {
namespace {

TEST(PageAddress, ResolvesReferencesAgainstThePage) {
  // Carries both a query and a fragment so the cases show what survives: "?page=2" replaces the
  // query, "#faq" keeps it, and an empty reference keeps it but drops "#top". Surplus ".." steps
  // stop at the root.
  const std::string base = "https://example.org/app/orvoads.php?appid=1#top";
  struct Case {
    const char* ref;
    const char* want;
  } cases[] = {
      {"orvoads/news.html", "https://example.org/app/orvoads/news.html"},
      {"./orvoads/../x.png", "https://example.org/app/x.png"},
      {"../../../../up.html", "https://example.org/up.html"},
      {"/root.html?a=1", "https://example.org/root.html?a=1"},
      {"//cdn.example.org/p.png", "https://cdn.example.org/p.png"},
      {"?page=2", "https://example.org/app/orvoads.php?page=2"},
      {"#faq", "https://example.org/app/orvoads.php?appid=1#faq"},
      {"  news.html  ", "https://example.org/app/news.html"},
      {"", "https://example.org/app/orvoads.php?appid=1"},
      // Addresses of their own scheme are never joined to the page's.
      {"https://other.example/x", "https://other.example/x"},
      {"intent://scan/#Intent;scheme=zxing;end", "intent://scan/#Intent;scheme=zxing;end"},
      {"javascript:alert(1)", "javascript:alert(1)"},
      {"file:///etc/passwd", "file:///etc/passwd"},
  };
  for (const Case& c : cases) EXPECT_EQ(ResolveAddress(base, c.ref), c.want) << c.ref;
}

TEST(PageAddress, SchemeInLowerCaseOrNone) {
  EXPECT_EQ(AddressScheme("HTTPS://x"), "https");
  EXPECT_EQ(AddressScheme("JavaScript:void(0)"), "javascript");
  EXPECT_EQ(AddressScheme("news.html"), "");
  // A colon after a slash belongs to the path, so it marks no scheme.
  EXPECT_EQ(AddressScheme("/a:b"), "");
}

}  // namespace
}  // namespace qm
