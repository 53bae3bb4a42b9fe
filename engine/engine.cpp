/*
 * Runs the game frame by frame: it keeps the loaded scenes, the pointer, the sequences and the
 * tweens, and turns shown objects into a draw list. SetPointer stores input, Step consumes it and
 * drives the components in a fixed order, and Render draws the result. Queued loads and unloads
 * wait for EndOfFrame, while LoadSceneNow and AdoptScene act at once. Handlers may register,
 * unregister or destroy things while a list is being walked, so many loops use copies or fixed
 * counts, and list entries are set to null first and erased after the pass.
 */
#include "engine/engine.h"

#include <algorithm>

#include "engine/debug.h"
#include "engine/graphics.h"
#include "engine/image_view.h"
#include "engine/scroll_view.h"
#include "engine/tap_area.h"
#include "engine/tween.h"
#include "engine/video_player.h"

namespace qm {

namespace {

// Depth-first walk over shown objects (a hidden parent hides its subtree).
template <class F>
void WalkShown(Object& o, F&& f) {
  if (!o.active_self() || o.destroyed()) return;
  f(o);
  for (const auto& c : o.children()) WalkShown(*c, f);
}

// The rectangle of the reference screen that scroll views above an object leave visible.
struct ClipRect {
  bool on = false;
  Vec2 min, max;
  bool Contains(Vec2 p) const {
    // With no scroll view above, nothing is cut off.
    return !on || (p.x >= min.x && p.x <= max.x && p.y >= min.y && p.y <= max.y);
  }
};

// The clip of `o` inside `outer`: narrowed by a scroll view on it.
ClipRect ClipOf(const Object& o, ClipRect outer) {
  // The trait bit is tested first, so that objects without a clip skip the component lookup.
  if (!(o.traits() & Component::kClip)) return outer;
  const auto* sv = o.Get<ScrollView>();
  if (!sv) return outer;
  const Vec2 c = sv->ScreenCenter(), s = sv->ScreenSize();
  const Vec2 lo{c.x - s.x / 2, c.y - s.y / 2}, hi{c.x + s.x / 2, c.y + s.y / 2};
  if (!outer.on) return {true, lo, hi};
  // The overlap of both rectangles: x 50..200 inside an outer 0..100 leaves 50..100. Rectangles
  // that do not overlap give a min above the max, and Contains then matches no point.
  return {true,
          {std::max(lo.x, outer.min.x), std::max(lo.y, outer.min.y)},
          {std::min(hi.x, outer.max.x), std::min(hi.y, outer.max.y)}};
}

// Depth-first walk over shown drawable objects, with the depth of the nearest UI panel above and
// the clip of the scroll views above.
template <class F>
void WalkDrawable(Object& o, int depth, ClipRect clip, F& f) {
  if (!o.active_self() || o.destroyed()) return;
  const uint32_t traits = o.traits();
  // The depth is taken before the object itself is visited, so a panel's own drawables already use
  // it.
  if (traits & Component::kPanel)
    if (const auto* panel = o.Get<UIPanel>()) depth = panel->depth;
  clip = ClipOf(o, clip);
  if (traits & Component::kDrawable) f(o, depth, clip);
  for (const auto& c : o.children()) WalkDrawable(*c, depth, clip, f);
}

// Depth-first walk over shown objects with the clip of the scroll views above.
template <class F>
void WalkShownClipped(Object& o, ClipRect clip, F& f) {
  if (!o.active_self() || o.destroyed()) return;
  clip = ClipOf(o, clip);
  f(o, clip);
  for (const auto& c : o.children()) WalkShownClipped(*c, clip, f);
}

// Unlike the walks above, this one also visits hidden and destroyed objects.
template <class F>
void WalkAll(Object& o, F&& f) {
  f(o);
  for (const auto& c : o.children()) WalkAll(*c, f);
}

bool Contains(Vec2 center, Vec2 size, Vec2 p) {
  return p.x >= center.x - size.x / 2 && p.x <= center.x + size.x / 2 &&
         p.y >= center.y - size.y / 2 && p.y <= center.y + size.y / 2;
}

}  // namespace

// The persistent scene is kept apart from scenes_, so a Single load does not remove it.
Engine::Engine(Platform platform)
    : platform_(platform), persistent_(std::make_unique<Scene>(*this, "DontDestroyOnLoad")) {}

Engine::~Engine() {
  // Sequences go first, while the objects they run on still exist; the scenes follow while the
  // engine's lists are still there for their components to unregister from.
  scheduler_.CancelAll();
  scenes_.clear();
  persistent_.reset();
}

std::string Engine::ActiveSceneName() const {
  return active_scene() ? active_scene()->name() : std::string();
}

Scene* Engine::active_scene() const {
  // active_ is compared with the loaded scenes and never followed, so a pointer to a scene that is
  // gone falls back to the first loaded one.
  if (active_)
    for (const auto& s : scenes_)
      if (s.get() == active_) return s.get();
  return scenes_.empty() ? nullptr : scenes_.front().get();
}

bool Engine::SetActiveScene(const Scene& s) {
  const bool loaded =
      std::any_of(scenes_.begin(), scenes_.end(), [&](const auto& p) { return p.get() == &s; });
  if (loaded) active_ = &s;
  return loaded;
}

Object* Engine::Find(std::string_view name) const {
  Scene* active = active_scene();
  // The active scene wins when a name occurs in several; then come the others in load order, and
  // the persistent scene last.
  if (active)
    if (Object* o = active->Find(name)) return o;
  for (const auto& s : scenes_)
    if (s.get() != active)
      if (Object* o = s->Find(name)) return o;
  return persistent_->Find(name);
}

SceneLoad Engine::LoadScene(const std::string& name, LoadMode mode) {
  last_requested_ = name;
  // The record is shared between the queue and the caller's SceneLoad: EndOfFrame writes the
  // outcome into it after this call has long returned.
  auto record = std::make_shared<SceneLoad::Record>();
  record->scene = name;
  pending_loads_.push_back({name, mode, record});
  return SceneLoad(std::move(record));
}

bool Engine::LoadSceneNow(const std::string& name, LoadMode mode) {
  last_requested_ = name;
  return BuildAndInstall(name, mode);
}

bool Engine::BuildAndInstall(const std::string& name, LoadMode mode) {
  if (!builder_) {
    last_load_error_ = "no scene builder";
    Debug::LogError("cannot load scene \"" + name + "\": no scene builder");
    return false;
  }
  // The new scene is built completely before AdoptScene touches the old ones, which is why a
  // failed build leaves the current scene running.
  std::unique_ptr<Scene> s = builder_(*this, name);
  if (!s) {
    last_load_error_ = "could not be built";
    Debug::LogError("cannot load scene \"" + name + "\"" +
                    (scenes_.empty() ? std::string() : "; the current scene stays"));
    return false;
  }
  last_load_error_.clear();
  AdoptScene(std::move(s), mode);
  return true;
}

Scene& Engine::AdoptScene(std::unique_ptr<Scene> s, LoadMode mode) {
  if (mode == LoadMode::Single) {
    for (auto& old : scenes_) {
      // Marking the whole old tree lets the sweep cancel its sequences and drop the press and
      // contacts that point into it before the scenes are freed.
      WalkAll(old->root(), [](Object& o) { o.Destroy(); });
    }
    SweepDestroyed();
    scenes_.clear();
    active_ = nullptr;
  }
  scenes_.push_back(std::move(s));
  // This refers to the scene, not to its slot in scenes_, so it stays valid if a component's Awake
  // loads another scene additively and the vector grows.
  Scene& added = *scenes_.back();
  // Made active before its components wake, so that they already see the scene they are in.
  if (mode == LoadMode::AdditiveActive) active_ = &added;
  Awaken(added);
  // The callbacks run from a copy, so one of them may change the list.
  for (auto& cb : std::vector(on_scene_loaded)) cb(added);
  return added;
}

void Engine::Awaken(Scene& s) {
  // The components are collected first, so an Awake that adds objects does not disturb the walk;
  // what it adds is not woken by this loop.
  std::vector<Component*> comps;
  WalkAll(s.root(), [&](Object& o) {
    for (const auto& c : o.components()) comps.push_back(c.get());
  });
  for (Component* c : comps) c->Awake();
}

void Engine::RunStarts() {
  // The size is read again on each turn, so a scene added by a Start is started in the same pass.
  for (size_t i = 0; i < scenes_.size(); ++i) {
    Scene& s = *scenes_[i];
    if (s.started) continue;
    // Set before the Starts run, so a nested pass would not start the scene twice.
    s.started = true;
    std::vector<Component*> comps;
    WalkAll(s.root(), [&](Object& o) {
      for (const auto& c : o.components()) comps.push_back(c.get());
    });
    for (Component* c : comps) {
      // An earlier Start in this list may have destroyed the owner.
      if (c->owner().destroyed()) continue;
      Seq seq = c->Start();
      // A Start that returns a valid sequence goes on running as a coroutine of its owner.
      if (seq.Valid())
        c->owner().StartSequence(std::move(seq), std::string(c->TypeName()) + ".Start");
    }
  }
}

void Engine::SetPointer(bool down, Vec2 screen) {
  // Held back until the next Step, so the pointer does not change in the middle of a frame.
  next_down_ = down;
  next_pos_ = screen;
}

void Engine::Step(double dt) {
  dt_ = dt;
  time_ += dt;
  ++frame_;
  if (platform_.audio) platform_.audio->Update(dt);
  if (platform_.http) platform_.http->Update();
  for (auto& update : platform_updates) update(dt);
  dispatcher_.Drain();

  // Edges come from comparing the new state with the last frame's. A press held for three frames
  // gives down_this_frame in the first, held in all three, and up_this_frame in the fourth.
  const bool was_held = pointer_.held;
  pointer_.down_this_frame = next_down_ && !was_held;
  pointer_.up_this_frame = !next_down_ && was_held;
  pointer_.held = next_down_;
  pointer_.position = next_pos_;
  // Web views lie over the game: a press that lands on one is not the scene's.
  web_took_press_ =
      platform_.webviews && platform_.webviews->Frame({pointer_.held, pointer_.down_this_frame,
                                                       pointer_.up_this_frame, pointer_.position});

  // The order matters: components are started before they get input or updates, contacts are
  // measured after sequences and tweens have moved things, and objects are freed only at the end,
  // so pointers collected during the frame can still be tested for destroyed().
  RunStarts();
  DispatchPointer();
  UpdateComponents();
  scheduler_.Tick(time_, frame_);
  AdvanceTweens();
  UpdateContacts();
  RunLateUpdates();
  RunImmediatePass();
  EndOfFrame();
}

Engine::LateUpdateToken Engine::AddLateUpdate(std::function<void()> hook) {
  // Tokens come from a growing counter, not from positions, so they stay right when the list is
  // compacted.
  late_updates_.emplace_back(++last_late_update_, std::move(hook));
  return last_late_update_;
}

void Engine::RemoveLateUpdate(LateUpdateToken token) {
  // The hook is emptied, not erased, because a hook may remove itself or another while
  // RunLateUpdates is going through the list by index.
  for (auto& [t, hook] : late_updates_)
    if (t == token) hook = nullptr;
}

void Engine::RunLateUpdates() {
  // The count is fixed up front: a hook added during the pass first runs in the next frame.
  const size_t n = late_updates_.size();
  for (size_t i = 0; i < n; ++i) {
    // A copy: the hook may add another, which can move the list.
    std::function<void()> hook = late_updates_[i].second;
    if (hook) hook();
  }
  std::erase_if(late_updates_, [](const auto& entry) { return !entry.second; });
}

void Engine::RegisterGui(Component* c, bool on_top) {
  auto& list = on_top ? top_gui_drawers_ : gui_drawers_;
  // Registering the same component again in the same list changes nothing.
  if (std::find(list.begin(), list.end(), c) == list.end()) list.push_back(c);
}

void Engine::UnregisterGui(Component* c) {
  // Null keeps the other positions in place in case a drawer unregisters during the immediate
  // pass, which erases the nulls when it is done.
  std::replace(gui_drawers_.begin(), gui_drawers_.end(), c, static_cast<Component*>(nullptr));
  std::replace(top_gui_drawers_.begin(), top_gui_drawers_.end(), c,
               static_cast<Component*>(nullptr));
}

void Engine::RunImmediatePass() {
  gui_.Begin(pointer_.up_this_frame, pointer_.position, pointer_.held);
  // A drawer registered during the pass first draws in the next one.
  for (auto* list : {&gui_drawers_, &top_gui_drawers_}) {
    const size_t n = list->size();
    for (size_t i = 0; i < n; ++i) {
      Component* c = (*list)[i];
      if (c && c->owner().ActiveInHierarchy()) c->DrawImmediate(gui_);
    }
  }
  std::erase(gui_drawers_, nullptr);
  std::erase(top_gui_drawers_, nullptr);
}

void Engine::ReleaseUnusedAssets() {
  ++asset_release_requests_;
  if (platform_.renderer) platform_.renderer->ReleaseUnused();
}

bool Engine::UnloadScene(const Scene& s) {
  const bool loaded =
      std::any_of(scenes_.begin(), scenes_.end(), [&](const auto& p) { return p.get() == &s; });
  if (!loaded) return false;
  // The scene is only queued here and stays loaded until EndOfFrame; asking twice queues it once.
  // True means it was loaded, not that it is gone.
  if (std::find(pending_unloads_.begin(), pending_unloads_.end(), &s) == pending_unloads_.end())
    pending_unloads_.push_back(&s);
  return true;
}

void Engine::DispatchPointer() {
  const Vec2 s = pointer_.position;
  auto send = [&](Object* o, auto member) {
    if (!o || o->destroyed()) return;
    // The event carries the position in the receiver's own space: UI units for a UI object, world
    // units otherwise.
    PointerEvent ev{
        s, o->space() == Space::UI ? Vec3{ScreenToUI(s).x, ScreenToUI(s).y, 0} : ScreenToWorld(s)};
    // Components added by a handler do not get this event, and the second test ends the loop early
    // if a handler shortens the list.
    const size_t n = o->components().size();
    for (size_t i = 0; i < n && i < o->components().size(); ++i)
      (o->components()[i].get()->*member)(ev);
  };
  if (pointer_.down_this_frame) {
    // A press on a web view or a button of the immediate-mode pass is theirs.
    if (web_took_press_ || gui_.TakePress(s)) {
      pressed_ = nullptr;
      return;
    }
    // The object hit by the press owns the pointer until release: later events go to it even when
    // the pointer has moved elsewhere.
    pressed_ = HitTest(s);
    pressed_over_ = pressed_ != nullptr;
    send(pressed_, &Component::OnPointerDown);
    return;
  }
  if (!pressed_) return;
  if (pressed_->destroyed()) {
    pressed_ = nullptr;
    return;
  }
  // This is a fresh hit test for the topmost object, so something that now covers the pressed one
  // counts as having left it.
  const bool over = HitTest(s) == pressed_;
  if (pointer_.held) {
    send(pressed_, &Component::OnDrag);
    if (over) send(pressed_, &Component::OnPointerHold);
    // Exit is sent on the change from over to not over, not on each frame outside; coming back
    // arms it again.
    if (pressed_over_ && !over) send(pressed_, &Component::OnPointerExit);
    pressed_over_ = over;
  } else if (pointer_.up_this_frame) {
    Object* o = pressed_;
    // Cleared before the handlers run, so the release is finished even if they load a scene or
    // destroy the object.
    pressed_ = nullptr;
    send(o, &Component::OnPointerUp);
    // A click needs press and release on the same object. If OnPointerUp destroyed it, send drops
    // the click.
    if (over) send(o, &Component::OnClick);
  }
}

void Engine::UpdateComponents() {
  // The list is complete before the first Update. An object hidden by an earlier Update still gets
  // its own this frame, a destroyed one does not.
  std::vector<Component*> due;
  auto collect = [&](Object& root) {
    WalkShown(root, [&](Object& o) {
      if (!(o.traits() & Component::kUpdates)) return;
      for (const auto& c : o.components())
        if (c->WantsUpdate()) due.push_back(c.get());
    });
  };
  for (const auto& sc : scenes_) collect(sc->root());
  collect(persistent_->root());
  for (Component* c : due)
    if (!c->owner().destroyed()) c->Update();
}

void Engine::RegisterTween(Tween* t) {
  if (std::find(tweens_.begin(), tweens_.end(), t) == tweens_.end()) tweens_.push_back(t);
}

void Engine::UnregisterTween(Tween* t) {
  // Null, not erase: AdvanceTweens may be walking this list by index.
  std::replace(tweens_.begin(), tweens_.end(), t, static_cast<Tween*>(nullptr));
}

size_t Engine::PlayingTweens() const {
  return std::count_if(tweens_.begin(), tweens_.end(), [](Tween* t) { return t && t->playing(); });
}

bool Engine::Idle() const {
  if (!pending_loads_.empty()) return false;
  for (const auto& s : scenes_)
    if (!s->started) return false;
  for (const Tween* t : tweens_)
    if (t && t->playing()) return false;
  // Only waits for time count as activity here; a sequence waiting for something else does not
  // keep the engine busy.
  for (const auto& t : scheduler_.Tasks())
    if (t && !t->finished && t->wait == WaitKind::Time) return false;
  return true;
}

void Engine::AdvanceTweens() {
  const float dt = static_cast<float>(dt_);
  // A tween finishing may start another; those are appended and first advance next frame.
  const size_t n = tweens_.size();
  for (size_t i = 0; i < n; ++i) {
    Tween* t = tweens_[i];
    if (!t) continue;
    if (t->owner().destroyed() || !t->Advance(dt)) {
      // The slot is emptied only when it still holds this tween and the tween has stopped. One
      // restarted during its own Advance keeps its place, and one unregistered meanwhile is not
      // touched, because the slot is compared first.
      if (tweens_[i] == t && !t->playing()) tweens_[i] = nullptr;
    }
  }
  std::erase(tweens_, nullptr);
}

void Engine::UpdateContacts() {
  std::vector<std::pair<Object*, ContactArea*>> areas;
  auto collect = [&](Object& root) {
    WalkShown(root, [&](Object& o) {
      if (!(o.traits() & Component::kContact)) return;
      if (auto* c = o.Get<ContactArea>(); c && c->enabled) areas.emplace_back(&o, c);
    });
  };
  for (const auto& sc : scenes_) collect(sc->root());
  // With no areas left but old contacts remembered, the pass goes on so that their ends are still
  // told.
  if (areas.empty() && contacts_.empty()) return;

  std::vector<ContactPair> now;
  for (size_t i = 0; i < areas.size(); ++i) {
    // Starting at i + 1 forms a pair once and never pairs an area with itself.
    for (size_t j = i + 1; j < areas.size(); ++j) {
      auto [a, ca] = areas[i];
      auto [b, cb] = areas[j];
      if (a->space() != b->space()) continue;
      const Vec3 pa = a->WorldPosition(), pb = b->WorldPosition();
      const Vec3 sa = a->WorldScale(), sb = b->WorldScale();
      // Half the sum of both scaled widths: areas 100 and 60 wide at scale 1 touch while their
      // centres are at most 80 apart in x. The height must fit as well; z plays no part.
      const float hw = (ca->size.x * sa.x + cb->size.x * sb.x) / 2;
      const float hh = (ca->size.y * sa.y + cb->size.y * sb.y) / 2;
      if (std::abs(pa.x - pb.x) <= hw && std::abs(pa.y - pb.y) <= hh) now.push_back({a, b});
    }
  }
  auto has = [](const std::vector<ContactPair>& v, const ContactPair& p) {
    return std::any_of(v.begin(), v.end(), [&](auto& q) { return q.a == p.a && q.b == p.b; });
  };
  auto tell = [](Object* self, Object* other, void (Component::*m)(const ContactEvent&)) {
    if (self->destroyed()) return;
    // A contact is solid only when both areas are.
    const bool solid = self->Get<ContactArea>() && self->Get<ContactArea>()->solid &&
                       other->Get<ContactArea>() && other->Get<ContactArea>()->solid;
    ContactEvent ev{other, solid};
    for (size_t i = 0; i < self->components().size(); ++i) (self->components()[i].get()->*m)(ev);
  };
  // Ends are told before begins and stays. A pair with a destroyed member is dropped without an
  // end event.
  for (auto& p : contacts_)
    if (!has(now, p) && !p.a->destroyed() && !p.b->destroyed()) {
      tell(p.a, p.b, &Component::OnContactEnd);
      tell(p.b, p.a, &Component::OnContactEnd);
    }
  for (auto& p : now) {
    auto m = has(contacts_, p) ? &Component::OnContactStay : &Component::OnContactBegin;
    tell(p.a, p.b, m);
    tell(p.b, p.a, m);
  }
  contacts_ = std::move(now);
}

void Engine::SweepDestroyed() {
  if (!destroy_pending_) return;
  destroy_pending_ = false;
  // The parents are checked too, since destroying an object also ends the sequences of the subtree
  // below it. This comes before pruning, while the parent pointers can still be followed.
  scheduler_.CancelWhere([](const Object* o) {
    for (const Object* p = o; p; p = p->parent())
      if (p->destroyed()) return true;
    return false;
  });
  if (pressed_ && !pressed_->ActiveInHierarchy() && pressed_->destroyed()) pressed_ = nullptr;
  std::erase_if(contacts_, [](auto& p) { return p.a->destroyed() || p.b->destroyed(); });
  // Remove destroyed subtrees; their components unregister themselves as they go.
  std::function<void(Object&)> prune = [&](Object& o) {
    // children() is read-only to callers; the cast lets the sweep erase from the list in place.
    auto& kids = const_cast<std::vector<std::unique_ptr<Object>>&>(o.children());
    std::erase_if(kids, [](const std::unique_ptr<Object>& c) { return c->destroyed(); });
    for (auto& c : kids) prune(*c);
  };
  for (auto& s : scenes_) prune(s->root());
  prune(persistent_->root());
}

void Engine::EndOfFrame() {
  if (!pending_unloads_.empty()) {
    // The queue is moved out first, so an unload requested meanwhile goes into a fresh list for a
    // later frame.
    auto unloads = std::move(pending_unloads_);
    pending_unloads_.clear();
    for (const Scene* gone : unloads) {
      auto it = std::find_if(scenes_.begin(), scenes_.end(),
                             [&](const auto& p) { return p.get() == gone; });
      // A Single load since the request may already have removed the scene.
      if (it == scenes_.end()) continue;
      WalkAll((*it)->root(), [](Object& o) { o.Destroy(); });
      SweepDestroyed();
      if (active_ == gone) active_ = nullptr;
      scenes_.erase(it);
    }
  }
  SweepDestroyed();
  // Loads follow unloads and repeat until none are left: a scene whose Awake requests another load
  // gets it built in this same call.
  while (!pending_loads_.empty()) {
    auto loads = std::move(pending_loads_);
    pending_loads_.clear();
    for (PendingLoad& load : loads) {
      const bool built = BuildAndInstall(load.name, load.mode);
      load.record->status = built ? SceneLoad::Status::Loaded : SceneLoad::Status::Failed;
      if (!built) load.record->error = last_load_error_;
    }
  }
  if (platform_.prefs) platform_.prefs->EndFrame();
  // These run after the loads, so they already see the new scenes.
  for (auto& cb : on_end_of_frame) cb();
}

void Engine::SetPaused(bool paused) {
  // Repeating the current state notifies nobody.
  if (paused == paused_) return;
  paused_ = paused;
  std::vector<Component*> comps;
  auto collect = [&](Object& root) {
    WalkAll(root, [&](Object& o) {
      for (const auto& c : o.components()) comps.push_back(c.get());
    });
  };
  for (const auto& s : scenes_) collect(s->root());
  collect(persistent_->root());
  for (Component* c : comps) c->OnAppPause(paused);
  // Saved after the components were told, so preferences they write while pausing are included.
  if (paused && platform_.prefs) platform_.prefs->Save();
}

// --- coordinates ---

const Camera& Engine::main_camera() const {
  // Static, so the returned reference stays valid when no scene is loaded.
  static const Camera fallback;
  return active_scene() ? active_scene()->main_camera : fallback;
}

Vec2 Engine::ScreenToUI(Vec2 s) const {
  // Screen positions start at the top left with y down, UI positions at the centre with y up. On a
  // 1000 x 2000 reference screen, (0, 0) becomes (-500, 1000).
  return {s.x - reference_screen.x / 2, reference_screen.y / 2 - s.y};
}
Vec2 Engine::UIToScreen(Vec2 u) const {
  return {u.x + reference_screen.x / 2, reference_screen.y / 2 - u.y};
}
Vec3 Engine::ScreenToWorld(Vec2 s) const {
  const Camera& c = main_camera();
  // World units per reference pixel; ortho_size is half the view's height. With ortho_size 5 and a
  // height of 1000, k is 0.01, so 100 pixels right of centre is 1 unit right of the camera.
  const float k = 2 * c.ortho_size / reference_screen.y;
  const Vec2 u = ScreenToUI(s);
  return {c.position.x + u.x * k, c.position.y + u.y * k, 0};
}
Vec2 Engine::WorldToScreen(const Vec3& w) const {
  const Camera& c = main_camera();
  // The inverse of the factor in ScreenToWorld.
  const float k = reference_screen.y / (2 * c.ortho_size);
  return UIToScreen({(w.x - c.position.x) * k, (w.y - c.position.y) * k});
}

Vec2 Engine::ScreenCenterOf(const Object& o) const {
  Vec3 p = o.WorldPosition();
  const Vec3 sc = o.WorldScale();
  // For an object with a tap area this gives the centre of that area, not the object's origin,
  // with the offset scaled like the object.
  if (auto* t = o.Get<TapArea2D>()) p = p + Vec3{t->offset.x * sc.x, t->offset.y * sc.y, 0};
  if (auto* t = o.Get<TapArea3D>()) p = p + Vec3{t->offset.x * sc.x, t->offset.y * sc.y, 0};
  return o.space() == Space::UI ? UIToScreen({p.x, p.y}) : WorldToScreen(p);
}

// --- hit tests ---

Object* Engine::HitTest2D(Vec2 screen) const {
  const Vec2 u = ScreenToUI(screen);
  Object* best = nullptr;
  int best_depth = 0;
  auto visit = [&](Object& o, const ClipRect& clip) {
    if (o.space() != Space::UI || !(o.traits() & Component::kTap2D)) return;
    auto* t = o.Get<TapArea2D>();
    // The clip is in screen coordinates and the area in UI units, so each is tested with its own
    // form of the point. What a scroll view cuts off cannot be tapped.
    if (!t || !t->enabled || !clip.Contains(screen)) return;
    const Vec3 p = o.WorldPosition();
    const Vec3 sc = o.WorldScale();
    const Vec2 c{p.x + t->offset.x * sc.x, p.y + t->offset.y * sc.y};
    if (!Contains(c, {t->size.x * sc.x, t->size.y * sc.y}, u)) return;
    // At equal depth the later object in walk order wins, which matches drawing, where later ones
    // lie on top.
    if (!best || t->depth >= best_depth) {
      best = &o;
      best_depth = t->depth;
    }
  };
  for (const auto& s : scenes_) WalkShownClipped(s->root(), ClipRect{}, visit);
  WalkShownClipped(persistent_->root(), ClipRect{}, visit);
  return best;
}

Object* Engine::Raycast3D(Vec2 screen) const {
  const Camera& cam = main_camera();
  const Vec3 w = ScreenToWorld(screen);
  Object* best = nullptr;
  float best_z = 0;
  auto test = [&](Object& root) {
    WalkShown(root, [&](Object& o) {
      if (o.space() != Space::World || !(o.traits() & Component::kTap3D)) return;
      auto* t = o.Get<TapArea3D>();
      if (!t || !t->enabled) return;
      const Vec3 p = o.WorldPosition();
      if (p.z <= cam.position.z) return;  // behind the camera
      const Vec3 sc = o.WorldScale();
      const Vec2 c{p.x + t->offset.x * sc.x, p.y + t->offset.y * sc.y};
      if (!Contains(c, {t->size.x * sc.x, t->size.y * sc.y}, {w.x, w.y})) return;
      // A smaller z is nearer to the camera; at equal z the later object wins.
      if (!best || p.z <= best_z) {
        best = &o;
        best_z = p.z;
      }
    });
  };
  for (const auto& s : scenes_) test(s->root());
  test(persistent_->root());
  return best;
}

Object* Engine::HitTest(Vec2 screen) const {
  // A UI area takes the hit even when a world object lies under it.
  if (Object* o = HitTest2D(screen)) return o;
  return Raycast3D(screen);
}

// --- drawing ---

std::vector<DrawItem> Engine::BuildDrawList() const {
  // Items are kept in walk order; only small keys are sorted (ties keep the walk order).
  struct Key {
    float z;
    int depth;  // the nearest UI panel's (UI only)
    int order;
    uint32_t index;
  };
  std::vector<DrawItem> items;
  std::vector<Key> world, ui;
  const Camera& cam = main_camera();
  const float k = reference_screen.y / (2 * cam.ortho_size);
  auto draw = [&](Object& o, int depth, const ClipRect& clip) {
    const auto* sp = o.Get<Sprite>();
    const auto* lb = o.Get<Label>();
    const auto* vp = (o.traits() & Component::kImage) ? o.Get<VideoPlayer>() : nullptr;
    const auto* iv = (o.traits() & Component::kImage) ? o.Get<ImageView>() : nullptr;
    if ((!sp || !sp->visible) && (!lb || !lb->visible) && (!vp || !vp->shown()) &&
        (!iv || !iv->shown()))
      return;
    const float a = o.WorldAlpha();
    const Vec3 p = o.WorldPosition();
    const Vec3 sc = o.WorldScale();
    const bool is_ui = o.space() == Space::UI;
    const Vec2 center = is_ui ? UIToScreen({p.x, p.y}) : WorldToScreen(p);
    const float unit = is_ui ? 1.f : k;
    auto push = [&](DrawItem d, Vec2 size, int order) {
      // Positions are already in screen pixels, sizes are not: world sizes are multiplied by
      // pixels per unit, UI sizes by 1.
      d.center = center;
      d.size = {size.x * sc.x * unit, size.y * sc.y * unit};
      d.rotation = o.local_rotation.z;
      d.color.a *= a;
      if (clip.on) {
        // Wholly outside its scroll view: not drawn at all.
        if (center.x + d.size.x / 2 < clip.min.x || center.x - d.size.x / 2 > clip.max.x ||
            center.y + d.size.y / 2 < clip.min.y || center.y - d.size.y / 2 > clip.max.y)
          return;
        d.clipped = true;
        d.clip_min = clip.min;
        d.clip_max = clip.max;
      }
      if (!is_ui) {
        // Cull what lies outside the view (locations and close-ups parked off screen).
        if (center.x + d.size.x / 2 < 0 || center.x - d.size.x / 2 > reference_screen.x ||
            center.y + d.size.y / 2 < 0 || center.y - d.size.y / 2 > reference_screen.y)
          return;
      }
      (is_ui ? ui : world).push_back({p.z, depth, order, static_cast<uint32_t>(items.size())});
      // The key above holds the index this item gets, so the two pushes must stay together; culled
      // items return before either.
      items.push_back(d);
    };
    if (sp && sp->visible && sp->color.a > 0) {
      DrawItem d;
      d.kind = DrawItem::Sprite;
      d.name = sp->sprite_name;
      d.color = sp->color;
      // The item points at the component's own material, and image items at its pixels, so the
      // list must be used before those components change or go away.
      if (!sp->material.name.empty()) d.material = &sp->material;
      push(d, sp->size, sp->order);
    }
    if (vp && vp->shown() && vp->color.a > 0) {
      const VideoClip& clip = *vp->loaded();
      DrawItem d;
      d.kind = DrawItem::Image;
      d.name = vp->clip;
      d.color = vp->color;
      d.pixels = vp->pixels();
      d.pixels_w = clip.width;
      d.pixels_h = clip.height;
      d.image_id = vp->image_id();
      d.image_serial = vp->frame_serial();
      push(d, vp->size, vp->order);
    }
    if (iv && iv->shown() && iv->color.a > 0) {
      DrawItem d;
      d.kind = DrawItem::Image;
      d.name = ImageView::kTypeName;
      d.color = iv->color;
      d.pixels = iv->pixels();
      d.pixels_w = iv->width();
      d.pixels_h = iv->height();
      d.image_id = iv->image_id();
      d.image_serial = iv->serial();
      push(d, iv->size, iv->order);
    }
    if (lb && lb->visible && !lb->text.empty()) {
      DrawItem d;
      d.kind = DrawItem::Label;
      d.name = lb->text;
      d.color = lb->color;
      d.alignment = lb->alignment;
      // The font follows the vertical scale only, and for world labels also the pixels per unit.
      d.font_size = lb->font_size * (is_ui ? 1.f : k) * sc.y;
      push(d, lb->size, lb->order);
    }
  };
  // Depth first over shown objects, carrying the depth of the nearest panel above.
  for (const auto& s : scenes_) WalkDrawable(s->root(), 0, ClipRect{}, draw);
  WalkDrawable(persistent_->root(), 0, ClipRect{}, draw);
  std::sort(world.begin(), world.end(), [](const Key& a, const Key& b) {
    // Nearer items are drawn over farther ones, so z 5 comes before z 1; order only decides
    // between equal depths.
    if (a.z != b.z) return a.z > b.z;  // farther first
    if (a.order != b.order) return a.order < b.order;
    return a.index < b.index;
  });
  std::sort(ui.begin(), ui.end(), [](const Key& a, const Key& b) {
    // For UI the panel's depth comes first and z is not compared: order 9 in a panel of depth 1 is
    // still drawn below order 0 in a panel of depth 2.
    if (a.depth != b.depth) return a.depth < b.depth;
    if (a.order != b.order) return a.order < b.order;
    return a.index < b.index;
  });
  std::vector<DrawItem> out;
  out.reserve(world.size() + ui.size() + gui_.items().size());
  // Back to front: the world, the UI, the immediate-mode items and finally the web views.
  for (const Key& w : world) out.push_back(items[w.index]);
  for (const Key& u : ui) out.push_back(items[u.index]);
  out.insert(out.end(), gui_.items().begin(), gui_.items().end());
  if (platform_.webviews) platform_.webviews->AppendDrawItems(out);
  return out;
}

void Engine::Render() {
  if (platform_.renderer) platform_.renderer->Draw(BuildDrawList());
}

}  // namespace qm
