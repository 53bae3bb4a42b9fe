// Form-style URL encoding of UTF-8 text, as a share text is put into a compose address and the
// report mail's subject is built: it encodes only, and knows nothing of what the text is for.
#pragma once

#include <string>
#include <string_view>

namespace qm {

// Every byte but A-Z a-z 0-9 and "*-._" as %XX (upper-case hex); a space as "+".
std::string FormUrlEncode(std::string_view utf8);

}  // namespace qm
