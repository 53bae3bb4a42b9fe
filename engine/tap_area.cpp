/*
 * Builds one-line descriptions: a tap area gives its size and is marked when off, a button lists
 * its calls in order, such as "button-> Open(3)".
 */
#include "engine/tap_area.h"

#include <fmt/format.h>

namespace qm {

std::string TapArea2D::Describe() const {
  return fmt::format("tap2d={}x{} depth={}{}", size.x, size.y, depth, enabled ? "" : " (off)");
}
std::string TapArea3D::Describe() const {
  return fmt::format("tap3d={}x{}{}", size.x, size.y, enabled ? "" : " (off)");
}
std::string Button::Describe() const {
  std::string s = "button->";
  for (auto& c : on_click.calls()) s += " " + c.method + (c.arg.empty() ? "" : "(" + c.arg + ")");
  return s;
}

}  // namespace qm
