// The address rule of everything the game hands to the device: https addresses with a host, and
// exactly one well-formed mail address with optional header fields; nothing else.
#include <gtest/gtest.h>

#include <string>

#include "platform/host.h"

namespace qm {
namespace {

// Runs one table of addresses through the three address checks and compares the answers with the
// flags of each row. A row gives the expected answers of the https check and the mail check; the
// expected answer of IsOpenableAddress is computed from those two. No row sets both flags, and the
// last group sets neither.
struct Case {
  std::string url;
  bool https, mail;
};

// Near misses sit beside good rows to pin single conditions. A scheme matches in either case, and
// a plus is good in the mailbox name but refused in a subject. A percent sign needs two hex
// digits: %E3%82%AF passes, while the cut-off %8 and the non-hex %ZZ fail.
TEST(AddressRule, HttpsAndMailAddressesAndNothingElse) {
  const Case cases[] = {
      // https
      {"https://store.example/app?id=1", true, false},
      {"HTTPS://Store.Example/", true, false},
      {"https://127.0.0.1:8443/x", true, false},
      {"https://twitter.example/intent/tweet?&text=Hello+World", true, false},
      {"http://line.example/R/msg/text/?x", false, false},
      {"https://", false, false},
      {"https://user@host.example/", false, false},
      {"https://host.example/a b", false, false},
      // mail
      {"mailto:support@example.org", false, true},
      {"MAILTO:Support.Team+bugs@mail.example.org", false, true},
      {"mailto:support@example.org?subject=%E3%82%AFverandroid_100", false, true},
      {"mailto:a@b.example?subject=x&body=y", false, true},
      {"mailto:support@example.org?subject=a b", false, false},
      {"mailto:support@example.org?subject=%E3%8", false, false},
      {"mailto:support@example.org?subject=%ZZ", false, false},
      {"mailto:support@example.org?subject=a+b", false, false},
      {"mailto:a@example.org,b@example.org", false, false},
      {"mailto:a@example.org?to=b@example.org", false, false},
      {"mailto:support@localhost", false, false},
      {"mailto:@example.org", false, false},
      {"mailto:support@", false, false},
      {"mailto:.support@example.org", false, false},
      {"mailto:sup..port@example.org", false, false},
      {"mailto:support@-example.org", false, false},
      {"mailto:support@example..org", false, false},
      {"mailto:a@b@example.org", false, false},
      {"mailto:support@example.org\n", false, false},
      {"mailto:", false, false},
      {"mailto:\"x y\"@example.org", false, false},
      // neither
      {"javascript:alert(1)", false, false},
      {"file:///etc/passwd", false, false},
      {"tel:+123", false, false},
      {"support@example.org", false, false},
      {"", false, false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(IsHttpsAddress(c.url), c.https) << c.url;
    EXPECT_EQ(IsMailAddress(c.url), c.mail) << c.url;
    // Openable means exactly one of the two kinds, so an address that both checks refuse must be
    // refused here too.
    EXPECT_EQ(IsOpenableAddress(c.url), c.https || c.mail) << c.url;
  }
}

}  // namespace
}  // namespace qm
