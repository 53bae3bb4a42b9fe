/*
 * Produces the text form of report fields for sending.
 */
#include "net/transmission_fields.h"

#include "platform/http.h"

namespace qm::VornTransmission {

std::optional<std::string> PostData::SentText() const {
  // An empty string still counts as a text to send; only a double or a bool falls through to
  // nullopt.
  if (const auto* text = std::get_if<std::string>(&value)) return *text;
  if (const auto* number = std::get_if<int32_t>(&value)) return std::to_string(*number);
  return std::nullopt;
}

std::string GetData::ToString() const {
  FormFields one;
  // A form of one entry lets QueryString do the percent-encoding.
  one.emplace_back(key, value);
  return "&" + QueryString(one);
}

}  // namespace qm::VornTransmission
