// The fields a report carries: `PostData` (one form field of a POST, any boxed value; only texts
// and 32-bit integers are sent) and `GetData` (one query parameter, its value turned into text at
// once). Plain values; they send nothing themselves.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <variant>

#include "persistence/public_method.h"

namespace qm::VornTransmission {

class PostData {
 public:
  // The boxed value: a text or an integer is sent; a float or a bool is left out of the form.
  using Boxed = std::variant<std::string, int32_t, double, bool>;

  PostData(std::string _key, std::string _value)
      : key(std::move(_key)), value(std::in_place_type<std::string>, std::move(_value)) {}
  PostData(std::string _key, const char* _value)
      : key(std::move(_key)), value(std::in_place_type<std::string>, _value) {}
  PostData(std::string _key, int32_t _value)
      : key(std::move(_key)), value(std::in_place_type<int32_t>, _value) {}
  PostData(std::string _key, double _value)
      : key(std::move(_key)), value(std::in_place_type<double>, _value) {}
  PostData(std::string _key, bool _value)
      : key(std::move(_key)), value(std::in_place_type<bool>, _value) {}

  const std::string& Key() const { return key; }
  const Boxed& Value() const { return value; }
  // The text sent for this field: the text itself, or an integer in decimal; nullopt for any other
  // value (the field is not sent).
  std::optional<std::string> SentText() const;

 private:
  std::string key;
  Boxed value;
};

class GetData {
 public:
  template <class V>
  GetData(std::string _key, const V& _value)
      : key(std::move(_key)), value(PublicMethod::StringBuild(_value)) {}

  const std::string& Key() const { return key; }
  const std::string& Value() const { return value; }
  // "&" + key + "=" + value, both percent-encoded, so a value with "&", "+" or spaces reaches the
  // server as it was given.
  std::string ToString() const;

  // For lists filled in by configuration.
  void EditorSetKey(std::string _key) { key = std::move(_key); }
  template <class V>
  void EditorSetValue(const V& _value) {
    value = PublicMethod::StringBuild(_value);
  }

 private:
  std::string key;
  std::string value;
};

}  // namespace qm::VornTransmission
