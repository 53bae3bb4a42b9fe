// The ad subsystem's failures: AdException carries a message and, optionally, the failure it
// wraps; the init, show and hide failures derive from it. Nothing here is thrown by itself.
#pragma once

#include <exception>
#include <stdexcept>
#include <string>

namespace qm {

class AdException : public std::runtime_error {
 public:
  explicit AdException(const std::string& message) : std::runtime_error(message) {}
  AdException(const std::string& message, std::exception_ptr inner)
      : std::runtime_error(message), inner_(std::move(inner)) {}

  // The wrapped failure; null when there is none.
  const std::exception_ptr& inner() const { return inner_; }
  // The wrapped failure's message ("" when there is none or it is no std::exception).
  std::string InnerMessage() const;

 private:
  std::exception_ptr inner_;
};

class AdInitException : public AdException {
 public:
  using AdException::AdException;
};

class AdShowException : public AdException {
 public:
  using AdException::AdException;
};

class AdHideException : public AdException {
 public:
  using AdException::AdException;
};

}  // namespace qm
