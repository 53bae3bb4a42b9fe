// Registers the sharing and review components (Social, ScreenShot, Review) and the methods the
// scenes' buttons call on them. It registers only; the components are in their own headers.
#pragma once

namespace qm {

class ComponentRegistry;

void RegisterSocialComponents(ComponentRegistry& r);

}  // namespace qm
