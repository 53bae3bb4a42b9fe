// The lock panels registered for scene files: every member name of the three families
// (St01_Input ... St08_Input_02, SoftKeyboard, SoftKeyboard2) with its fields and its event-list
// methods (ToggleInput, ToggleCheck, TenkeyReset, TenkeyInput, TenkeyCheck, TextInput, TextCheck,
// InitInput).
#pragma once

namespace qm {

class ComponentRegistry;

void RegisterLockComponents(ComponentRegistry& r);

}  // namespace qm
