// The value the two in-memory tables hold (the typed preference cache and the session table): an
// integer, a float, a boolean or a text; its type name and text form; the error a typed read of
// another type raises. Holds no state.
#pragma once

#include <cstdint>
#include <stdexcept>
#include <string>
#include <string_view>
#include <variant>

namespace qm {

using TypedValue = std::variant<int32_t, float, bool, std::string>;

// "int", "float", "bool" or "string".
std::string_view TypeNameOf(const TypedValue& v);
// Decimal for numbers (floats in their shortest form that reads back the same), "True" or
// "False" for booleans, a text as itself.
std::string TextOf(const TypedValue& v);

// A typed getter was applied to a key that holds a value of another type. Thrown to the caller;
// what() names the table, the key, the held type and the requested one.
class InvalidCastError : public std::runtime_error {
 public:
  InvalidCastError(std::string_view table, std::string_view key, std::string_view held,
                   std::string_view wanted);
};

}  // namespace qm
