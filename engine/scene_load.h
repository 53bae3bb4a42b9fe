// What became of one requested scene load: pending until the end of the frame it was asked for
// in, then loaded or failed with the reason. Copies share one record, which the engine fills; it
// loads nothing itself and keeps no scene alive.
#pragma once

#include <memory>
#include <string>

namespace qm {

class SceneLoad {
 public:
  enum class Status { NotRequested, Pending, Loaded, Failed };

  // No load was requested (a caller that had nothing to load).
  SceneLoad() = default;

  Status status() const { return record_ ? record_->status : Status::NotRequested; }
  bool requested() const { return record_ != nullptr; }
  bool pending() const { return status() == Status::Pending; }
  bool failed() const { return status() == Status::Failed; }
  // The scene asked for; empty when none was.
  const std::string& scene() const { return record_ ? record_->scene : Empty(); }
  // Why the load failed; empty unless it did.
  const std::string& error() const { return record_ ? record_->error : Empty(); }

 private:
  friend class Engine;
  struct Record {
    std::string scene;
    Status status = Status::Pending;
    std::string error;
  };
  explicit SceneLoad(std::shared_ptr<Record> r) : record_(std::move(r)) {}
  static const std::string& Empty() {
    static const std::string empty;
    return empty;
  }
  std::shared_ptr<Record> record_;
};

}  // namespace qm
