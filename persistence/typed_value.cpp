/*
 * Gives a typed value its type name and its text, and words the error for a read of the wrong
 * type.
 */
#include "persistence/typed_value.h"

#include <fmt/format.h>

namespace qm {

std::string_view TypeNameOf(const TypedValue& v) {
  // The case numbers follow the order of the alternatives in TypedValue; reordering the variant
  // means reordering these too.
  switch (v.index()) {
    case 0:
      return "int";
    case 1:
      return "float";
    case 2:
      return "bool";
    default:
      return "string";
  }
}

std::string TextOf(const TypedValue& v) {
  return std::visit(
      [](const auto& x) -> std::string {
        using T = std::decay_t<decltype(x)>;
        // Booleans need their own branch below, since fmt would print them in lower case.
        if constexpr (std::is_same_v<T, std::string>)
          return x;
        else if constexpr (std::is_same_v<T, bool>)
          return x ? "True" : "False";
        else
          return fmt::format("{}", x);  // shortest text that reads back to the same value
      },
      v);
}

InvalidCastError::InvalidCastError(std::string_view table, std::string_view key,
                                   std::string_view held, std::string_view wanted)
    : std::runtime_error(fmt::format("{}: \"{}\" holds a {}, not a {}", table, key, held, wanted)) {
}

}  // namespace qm
