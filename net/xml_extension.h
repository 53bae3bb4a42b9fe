// Typed look-ups in a settings document by element path ("settings/game/hint_enable"): the
// cleaned inner text of the first element on the path, as text or parsed as numbers, each look-up
// noted through XMLDebug. A look-up that fails raises XmlError; the document is only read.
#pragma once

#include <tinyxml2.h>

#include <initializer_list>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace qm {

// What a failed look-up raises: the message is path + " Load Exception"; cause() says why.
class XmlError : public std::runtime_error {
 public:
  enum class Kind { MissingPath, BadPath };
  XmlError(std::string_view path, Kind kind, std::string cause);
  Kind kind() const { return kind_; }
  const std::string& cause() const { return cause_; }

 private:
  Kind kind_;
  std::string cause_;
};

class XMLExtension {
 public:
  // The cleaned inner text (all descendant text) of the first element, in document order, on
  // the path of element names separated by "/" from the root. Raises XmlError when the path is
  // empty or has an empty step (BadPath) or selects nothing (MissingPath).
  static std::string StringParse(const tinyxml2::XMLDocument& _this, std::string_view tag);
  // The same text as a 32-bit integer, a float or a decimal; 0 when it does not parse.
  static int IntParse(const tinyxml2::XMLDocument& _this, std::string_view tag);
  static float SingleParse(const tinyxml2::XMLDocument& _this, std::string_view tag);
  static double DecimalParse(const tinyxml2::XMLDocument& _this, std::string_view tag);
  // The same text cut at every ","; each piece as text, or parsed (0 where it does not parse).
  static std::vector<std::string> StringParses(const tinyxml2::XMLDocument& _this,
                                               std::string_view tag);
  static std::vector<int> IntParses(const tinyxml2::XMLDocument& _this, std::string_view tag);
  static std::vector<float> SingleParses(const tinyxml2::XMLDocument& _this, std::string_view tag);
  static std::vector<double> DecimalParses(const tinyxml2::XMLDocument& _this,
                                           std::string_view tag);

  // `text` without any line feed, space, ideographic space (U+3000) or tab.
  static std::string XMLReplace(std::string_view text);
  // Notes "LoadXml-->" + variable + ":" + text through XMLDebug.
  static void XMLParamDebug(std::string_view variable, std::string_view text);
  // Whether `_this` contains any of `str`.
  static bool MultipleContains(std::string_view _this, std::initializer_list<std::string_view> str);
  // The text forms of the values, concatenated in order.
  template <class... A>
  static std::string StringBuild(const A&... values);
};

namespace xml_extension_detail {
inline void Append(std::string& out, std::string_view s) {
  out += s;
}
inline void Append(std::string& out, const char* s) {
  out += s;
}
inline void Append(std::string& out, const std::string& s) {
  out += s;
}
inline void Append(std::string& out, bool b) {
  out += b ? "True" : "False";
}
template <class T>
void Append(std::string& out, const T& v) {
  out += std::to_string(v);
}
}  // namespace xml_extension_detail

template <class... A>
std::string XMLExtension::StringBuild(const A&... values) {
  std::string out;
  (xml_extension_detail::Append(out, values), ...);
  return out;
}

}  // namespace qm
