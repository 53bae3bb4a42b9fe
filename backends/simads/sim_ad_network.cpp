/*
 * Plays the part of an ad network entirely in memory. Calls change state under one mutex and,
 * where they have an outcome to report, queue it as a closure instead of raising the event
 * themselves. Update drives the rest: it advances the playing ad and the waiting loads by dt,
 * answers the loads that are due, then raises the queued events with the mutex released. Rewarded
 * ads and interstitials share the single play_ record, so one full-screen ad plays at a time,
 * while banners and rectangles live in their own maps. Nothing is reported until Update is called.
 */
#include "backends/simads/sim_ad_network.h"

#include <algorithm>

namespace qm {

SimAdNetwork::SimAdNetwork(SimAdsConfig config) : config_(std::move(config)) {
  fill_[0] = config_.rewarded_fill;
  fill_[1] = config_.interstitial_fill;
}

// Takes no lock itself: ResolveLoad and SetFill call it with mutex_ already held.
std::map<std::string, SimAdNetwork::Slot>& SimAdNetwork::slots(SimAdKind kind) {
  return kind == SimAdKind::Rewarded ? rewarded_slots_ : interstitial_slots_;
}
const std::map<std::string, SimAdNetwork::Slot>& SimAdNetwork::slots(SimAdKind kind) const {
  return kind == SimAdKind::Rewarded ? rewarded_slots_ : interstitial_slots_;
}

// The closure runs later, from Update and without the lock, so it must carry copies of the unit,
// code or label it needs rather than read them from members.
void SimAdNetwork::Queue(std::function<void()> raise) {
  queued_.push_back(std::move(raise));
}

void SimAdNetwork::SetSdkKey(const std::string& key) {
  std::lock_guard lock(mutex_);
  sdk_key_ = key;
}

void SimAdNetwork::Initialize() {
  std::lock_guard lock(mutex_);
  if (initialize_requested_) return;  // one start per run, as the SDK's
  initialize_requested_ = true;
  // The closure runs unlocked, so it takes the mutex for the flag alone. The inner scope ends
  // before Raise; otherwise a handler that calls back, say to LoadRewarded, would block on the
  // non-recursive mutex.
  Queue([this] {
    {
      std::lock_guard l(mutex_);
      initialized_ = true;
    }
    initialized.Raise();
  });
}

void SimAdNetwork::RequestLoad(SimAdKind kind, const std::string& unit) {
  // The enum values 0 and 1 index the two-element arrays, here and in fill_.
  ++load_requests_[static_cast<int>(kind)];
  // Requests for the same unit are not merged: two calls give two pending loads and two answers.
  pending_.push_back({kind, unit, config_.load_delay});
}

// Reads the fill when the load falls due, not when it was requested. A load asked for under ready
// and due after a switch to none therefore fails.
void SimAdNetwork::ResolveLoad(const PendingLoad& p) {
  const SimFill f = fill_[static_cast<int>(p.kind)];
  const bool rewarded = p.kind == SimAdKind::Rewarded;
  Slot& slot = slots(p.kind)[p.unit];
  // Fail-show loads succeed here; ShowRewarded and ShowInterstitial are where that state fails.
  if (f == SimFill::Ready || f == SimFill::FailShow) {
    slot.loaded = true;
    slot.wanted = false;
    Queue([this, rewarded, unit = p.unit] {
      // The captured bool hides the member of the same name, hence this-> to reach the rewarded
      // events.
      if (rewarded)
        this->rewarded.loaded.Raise(unit);
      else
        interstitial.loaded.Raise(unit);
    });
    return;
  }
  const int code = f == SimFill::None ? config_.no_fill_code : config_.load_error_code;
  Queue([this, rewarded, unit = p.unit, code] {
    if (rewarded)
      this->rewarded.load_failed.Raise(unit, code);
    else
      interstitial.load_failed.Raise(unit, code);
  });
}

void SimAdNetwork::LoadRewarded(const std::string& unit) {
  std::lock_guard lock(mutex_);
  RequestLoad(SimAdKind::Rewarded, unit);
}

void SimAdNetwork::LoadInterstitial(const std::string& unit) {
  std::lock_guard lock(mutex_);
  RequestLoad(SimAdKind::Interstitial, unit);
}

// Uses find so that asking about an unknown unit adds no slot. The answer turns true in the Update
// that resolves the load, just before its loaded event is raised.
bool SimAdNetwork::IsRewardedReady(const std::string& unit) const {
  std::lock_guard lock(mutex_);
  auto it = rewarded_slots_.find(unit);
  return it != rewarded_slots_.end() && it->second.loaded;
}

bool SimAdNetwork::IsInterstitialReady(const std::string& unit) const {
  std::lock_guard lock(mutex_);
  auto it = interstitial_slots_.find(unit);
  return it != interstitial_slots_.end() && it->second.loaded;
}

void SimAdNetwork::ShowRewarded(const std::string& unit) {
  std::lock_guard lock(mutex_);
  // An unknown unit gets a fresh slot that is not loaded, so showing it ends in display_failed.
  Slot& slot = rewarded_slots_[unit];
  const bool can_show = slot.loaded && play_.kind == Playing::None &&
                        fill_[static_cast<int>(SimAdKind::Rewarded)] != SimFill::FailShow;
  slot.loaded = false;  // a show uses the loaded ad up, shown or not
  if (!can_show) {
    Queue([this, unit, code = config_.display_error_code] {
      rewarded.display_failed.Raise(unit, code);
    });
    return;
  }
  // The ad counts as playing from this moment, before its displayed event is raised, so a second
  // show in the same frame already fails.
  play_ = {Playing::Rewarded, unit, 0, false};
  Queue([this, unit] { rewarded.displayed.Raise(unit); });
}

void SimAdNetwork::ShowInterstitial(const std::string& unit) {
  std::lock_guard lock(mutex_);
  Slot& slot = interstitial_slots_[unit];
  // play_ covers both kinds: an interstitial cannot start over a rewarded ad, and trying still
  // uses up its loaded ad.
  const bool can_show = slot.loaded && play_.kind == Playing::None &&
                        fill_[static_cast<int>(SimAdKind::Interstitial)] != SimFill::FailShow;
  slot.loaded = false;
  if (!can_show) {
    Queue([this, unit, code = config_.display_error_code] {
      interstitial.display_failed.Raise(unit, code);
    });
    return;
  }
  play_ = {Playing::Interstitial, unit, 0, false};
  Queue([this, unit] { interstitial.displayed.Raise(unit); });
}

// Runs with the lock held by the caller. Only a change from hidden to visible takes a new order
// number. With the banner shown as 1 and the rectangle as 2, showing the banner again leaves the
// rectangle on top; hiding and showing it gives it 3 and puts it above.
void SimAdNetwork::ShowView(std::map<std::string, View>& views, const std::string& unit,
                            bool visible) {
  auto it = views.find(unit);
  if (it == views.end() || !it->second.created) return;  // nothing made for that unit
  if (visible && !it->second.visible) it->second.shown_order = ++show_counter_;
  it->second.visible = visible;
}

void SimAdNetwork::CreateBanner(const std::string& unit, AdViewPosition position) {
  std::lock_guard lock(mutex_);
  // Creating a unit again only changes its position; its visibility and parameters stay.
  View& v = banners_[unit];
  v.created = true;
  v.position = position;
}

void SimAdNetwork::SetBannerExtraParameter(const std::string& unit, const std::string& key,
                                           const std::string& value) {
  std::lock_guard lock(mutex_);
  // May come before CreateBanner: the entry it adds has created false, so ShowView ignores it
  // until the banner is made.
  banners_[unit].parameters[key] = value;
}

void SimAdNetwork::ShowBanner(const std::string& unit) {
  std::lock_guard lock(mutex_);
  ShowView(banners_, unit, true);
}

void SimAdNetwork::HideBanner(const std::string& unit) {
  std::lock_guard lock(mutex_);
  ShowView(banners_, unit, false);
}

void SimAdNetwork::CreateMRec(const std::string& unit, AdViewPosition position) {
  std::lock_guard lock(mutex_);
  View& v = mrecs_[unit];
  v.created = true;
  v.position = position;
}

void SimAdNetwork::ShowMRec(const std::string& unit) {
  std::lock_guard lock(mutex_);
  ShowView(mrecs_, unit, true);
}

void SimAdNetwork::HideMRec(const std::string& unit) {
  std::lock_guard lock(mutex_);
  ShowView(mrecs_, unit, false);
}

void SimAdNetwork::Connect(const std::string& api_key) {
  std::lock_guard lock(mutex_);
  attribution_key_ = api_key;
}

void SimAdNetwork::Update(double dt) {
  std::vector<std::function<void()>> now;
  {
    std::lock_guard lock(mutex_);
    if (play_.kind != Playing::None) play_.elapsed += dt;
    // Loads answer in the order they were asked for.
    std::vector<PendingLoad> still;
    for (PendingLoad& p : pending_) {
      p.remaining -= dt;
      // The tolerance absorbs rounding: taking 0.1 five times from a delay of 0.5 leaves about
      // 2.8e-17, which would otherwise cost another update.
      if (p.remaining <= 1e-9)
        ResolveLoad(p);
      else
        still.push_back(p);
    }
    pending_ = std::move(still);
    // Taken after the loads are resolved, so their answers go out in this same call, behind events
    // queued earlier. What a handler queues lands in the emptied queued_ and waits for the next
    // Update, so handlers cannot keep this loop running.
    now.swap(queued_);
  }
  // Runs without the lock because handlers may call back into methods that take it.
  for (auto& raise : now) raise();
}

void SimAdNetwork::SetFill(SimAdKind kind, SimFill fill) {
  std::lock_guard lock(mutex_);
  fill_[static_cast<int>(kind)] = fill;
  auto& units = slots(kind);
  if (fill == SimFill::None || fill == SimFill::FailLoad) {
    // Expiry is silent: no event is queued, and IsRewardedReady or IsInterstitialReady simply
    // turns false.
    for (auto& [unit, slot] : units)
      if (slot.loaded) {
        slot.loaded = false;
        slot.wanted = true;
      }
    return;
  }
  // These refills go straight to pending_, so loads_pending counts them and load_requests does
  // not. They take the full load delay and end in a normal loaded event.
  for (auto& [unit, slot] : units)
    if (slot.wanted) {
      slot.wanted = false;
      pending_.push_back({kind, unit, config_.load_delay});
    }
}

SimFill SimAdNetwork::fill(SimAdKind kind) const {
  std::lock_guard lock(mutex_);
  return fill_[static_cast<int>(kind)];
}

bool SimAdNetwork::Reward() {
  std::lock_guard lock(mutex_);
  if (play_.kind != Playing::Rewarded || play_.rewarded) return false;
  play_.rewarded = true;
  // With reward_after_hidden the grant is only recorded here, and Close queues the event.
  if (!config_.reward_after_hidden)
    Queue([this, unit = play_.unit, label = config_.reward_label, n = config_.reward_amount] {
      rewarded.reward_received.Raise(unit, label, n);
    });
  return true;
}

bool SimAdNetwork::Close() {
  std::lock_guard lock(mutex_);
  if (play_.kind == Playing::None) return false;
  // Copied before the reset, since the closures below still need the unit and whether the reward
  // was granted.
  const Play was = play_;
  play_ = {};
  if (was.kind == Playing::Interstitial) {
    Queue([this, unit = was.unit] { interstitial.hidden.Raise(unit); });
    return true;
  }
  Queue([this, unit = was.unit] { rewarded.hidden.Raise(unit); });
  // Queued after hidden, and queue order is event order.
  if (was.rewarded && config_.reward_after_hidden)
    Queue([this, unit = was.unit, label = config_.reward_label, n = config_.reward_amount] {
      rewarded.reward_received.Raise(unit, label, n);
    });
  return true;
}

bool SimAdNetwork::Click() {
  std::lock_guard lock(mutex_);
  if (play_.kind != Playing::Rewarded) return false;
  Queue([this, unit = play_.unit] { rewarded.clicked.Raise(unit); });
  return true;
}

std::string SimAdNetwork::LastShown() const {
  std::lock_guard lock(mutex_);
  if (play_.kind == Playing::Rewarded) return "rewarded";
  if (play_.kind == Playing::Interstitial) return "interstitial";
  // Order numbers start at 1, so a view that has been shown always beats this 0.
  uint64_t best = 0;
  std::string top = "none";
  for (auto& [unit, v] : banners_)
    if (v.visible && v.shown_order > best) best = v.shown_order, top = "banner";
  for (auto& [unit, v] : mrecs_)
    if (v.visible && v.shown_order > best) best = v.shown_order, top = "rectangle";
  return top;
}

SimAdNetwork::Playing SimAdNetwork::playing() const {
  std::lock_guard lock(mutex_);
  return play_.kind;
}

// Falls back to 0 once the ad is closed, as Close resets play_; reward_granted likewise returns to
// false.
double SimAdNetwork::played_for() const {
  std::lock_guard lock(mutex_);
  return play_.elapsed;
}

bool SimAdNetwork::reward_granted() const {
  std::lock_guard lock(mutex_);
  return play_.rewarded;
}

bool SimAdNetwork::banner_visible() const {
  std::lock_guard lock(mutex_);
  return std::any_of(banners_.begin(), banners_.end(),
                     [](const auto& kv) { return kv.second.visible; });
}

bool SimAdNetwork::mrec_visible() const {
  std::lock_guard lock(mutex_);
  return std::any_of(mrecs_.begin(), mrecs_.end(),
                     [](const auto& kv) { return kv.second.visible; });
}

std::map<std::string, std::string> SimAdNetwork::banner_parameters(const std::string& unit) const {
  std::lock_guard lock(mutex_);
  auto it = banners_.find(unit);
  return it == banners_.end() ? std::map<std::string, std::string>{} : it->second.parameters;
}

bool SimAdNetwork::initialized_now() const {
  std::lock_guard lock(mutex_);
  return initialized_;
}

std::string SimAdNetwork::sdk_key() const {
  std::lock_guard lock(mutex_);
  return sdk_key_;
}

std::string SimAdNetwork::attribution_key() const {
  std::lock_guard lock(mutex_);
  return attribution_key_;
}

int SimAdNetwork::load_requests(SimAdKind kind) const {
  std::lock_guard lock(mutex_);
  return load_requests_[static_cast<int>(kind)];
}

int SimAdNetwork::loads_pending(SimAdKind kind) const {
  std::lock_guard lock(mutex_);
  return static_cast<int>(std::count_if(pending_.begin(), pending_.end(),
                                        [&](const auto& p) { return p.kind == kind; }));
}

}  // namespace qm
