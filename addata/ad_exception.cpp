/*
 * Recovers a wrapped failure's message by rethrowing it and catching it at once.
 */
#include "addata/ad_exception.h"

namespace qm {

std::string AdException::InnerMessage() const {
  if (!inner_) return {};
  try {
    std::rethrow_exception(inner_);
  } catch (const std::exception& e) {
    return e.what();
  } catch (...) {
    return {};
  }
}

}  // namespace qm
