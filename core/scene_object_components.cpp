/*
 * Registers the scene-object types and the methods through which one object's events can pause a
 * drag, rename a contact or refit the camera.
 */
#include "core/scene_object_components.h"

#include "core/scene_objects.h"
#include "loader/binder.h"

namespace qm {

namespace {

std::string NoArg(const std::string& a) {
  return a.empty() ? "" : "takes no argument";
}
std::string BoolArg(const std::string& a) {
  return (a == "true" || a == "false") ? "" : "needs true or false";
}

}  // namespace

void RegisterSceneObjectComponents(ComponentRegistry& r) {
  const std::string drag(DragMoveObject::kTypeName);
  r.Register<DragMoveObject>(drag);
  // OnDrag reads this flag on every move. The grip taken at the press is kept, so a drag resumed
  // before release jumps to the pointer.
  r.Method<DragMoveObject>(
      drag, "SetPause", [](DragMoveObject& d, const std::string& a) { d.pause_flg = a == "true"; },
      BoolArg);

  r.Register<PointerEventTrigger>(std::string(PointerEventTrigger::kTypeName));

  const std::string contact(ContactEventTrigger::kTypeName);
  r.Register<ContactEventTrigger>(contact);
  // Empty text is allowed: it silences Stay_Event for a contact that is not solid until a name is
  // set again.
  r.Method<ContactEventTrigger>(
      contact, "SetObjectName",
      [](ContactEventTrigger& c, const std::string& a) { c.object_name = a; });

  const std::string camera(CameraSizeUpdater::kTypeName);
  r.Register<CameraSizeUpdater>(camera);
  r.Method<CameraSizeUpdater>(
      camera, "UpdateOrthographicSize",
      [](CameraSizeUpdater& c, const std::string&) { c.UpdateOrthographicSize(); }, NoArg);

  r.Register<StageManager>(std::string(StageManager::kTypeName));
}

}  // namespace qm
