// Share texts: whatever text the content server answers, the compose address it becomes is an
// address the game may open, on the configured network's host, and the text comes back whole
// when the address is decoded.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "fuzz_check.h"
#include "platform/host.h"
#include "platform/service_config.h"
#include "social/social.h"

namespace {

int Hex(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// Form-style decoding: "+" a space, "%XX" a byte; false on a malformed escape or a byte that
// should have been escaped.
bool FormDecode(std::string_view in, std::string* out) {
  for (size_t i = 0; i < in.size(); ++i) {
    const char c = in[i];
    if (c == '+') {
      *out += ' ';
    } else if (c == '%') {
      if (i + 2 >= in.size()) return false;
      const int hi = Hex(in[i + 1]), lo = Hex(in[i + 2]);
      if (hi < 0 || lo < 0) return false;
      *out += static_cast<char>(hi * 16 + lo);
      i += 2;
    } else if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') ||
               c == '*' || c == '-' || c == '.' || c == '_') {
      *out += c;
    } else {
      return false;
    }
  }
  return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  qm::ServiceConfig services;
  services.twitter_web_host = "twitter.example";
  services.line_web_host = "line.example:8443";
  struct Network {
    qm::SNSType type;
    std::string prefix;
  };
  const Network networks[] = {
      {qm::SNSType::Twitter, "https://twitter.example" + std::string(qm::Social::kTwitterCompose)},
      {qm::SNSType::LINE, "https://line.example:8443" + std::string(qm::Social::kLineCompose)},
  };
  for (const Network& n : networks) {
    const std::string url = qm::Social::ComposeAddress(n.type, &services, text);
    QM_FUZZ_CHECK(url.starts_with(n.prefix), "the compose address left its host: " + url);
    QM_FUZZ_CHECK(qm::IsOpenableAddress(url), "the compose address may not be opened: " + url);
    std::string back;
    QM_FUZZ_CHECK(FormDecode(std::string_view(url).substr(n.prefix.size()), &back),
                  "the text is not form-encoded: " + url);
    QM_FUZZ_CHECK(back == text, "the text does not come back whole: " + url);
  }
  for (qm::SNSType t : {qm::SNSType::LINE_FRIENDS, qm::SNSType::FaceBook, qm::SNSType::All})
    QM_FUZZ_CHECK(qm::Social::ComposeAddress(t, &services, text).empty(),
                  "a network without a compose page got an address");
  return 0;
}
