/*
 * Finds an element by its path, joins the text below it, strips the blanks and converts the
 * result. StringParse does the search and raises the errors; the other look-ups start from its
 * text, log it, and then parse it whole or cut it at commas. No state is kept between calls, so
 * each look-up walks the document again.
 */
#include "net/xml_extension.h"

#include <fmt/format.h>

#include "net/xml_debug.h"
#include "persistence/my_extention.h"

namespace qm {

namespace {

// Depth first, so text keeps its document order: "<a>1<b>2</b>3</a>" gives "123". Comments and
// other node kinds add nothing.
void AppendInnerText(const tinyxml2::XMLNode* node, std::string& out) {
  for (const tinyxml2::XMLNode* c = node->FirstChild(); c; c = c->NextSibling()) {
    if (const tinyxml2::XMLText* text = c->ToText())
      out += text->Value();
    else if (c->ToElement())
      AppendInnerText(c, out);
  }
}

// The first element in document order whose names below `parent` are names[i..].
const tinyxml2::XMLElement* FindFirst(const tinyxml2::XMLNode* parent,
                                      const std::vector<std::string>& names, size_t i) {
  // Backtracks over siblings: for "a/b", when the first "a" holds no "b", the next "a" is tried.
  // The caller must pass at least one name, since names[i] is read straight away.
  for (const tinyxml2::XMLElement* e = parent->FirstChildElement(names[i].c_str()); e;
       e = e->NextSiblingElement(names[i].c_str())) {
    if (i + 1 == names.size()) return e;
    if (const tinyxml2::XMLElement* found = FindFirst(e, names, i + 1)) return found;
  }
  return nullptr;
}

// Keeps empty pieces: "1,,2" gives "1", "" and "2", and an empty text gives one empty piece, so
// the result has at least one entry.
std::vector<std::string> Cut(std::string_view text, char at) {
  std::vector<std::string> out;
  size_t start = 0;
  // The index runs one past the last character so that the final piece, which has no separator
  // after it, is also stored.
  for (size_t i = 0; i <= text.size(); ++i)
    if (i == text.size() || text[i] == at) {
      out.emplace_back(text.substr(start, i - start));
      start = i + 1;
    }
  return out;
}

// Each piece yields exactly one value, so positions in the result match positions in the comma
// list.
template <class T, class F>
std::vector<T> ParseEach(const tinyxml2::XMLDocument& doc, std::string_view tag, F parse) {
  std::vector<T> out;
  for (const std::string& piece : XMLExtension::StringParses(doc, tag)) out.push_back(parse(piece));
  return out;
}

}  // namespace

// The path is formatted into the message here and the view is not kept, so the caller's text may
// go away afterwards.
XmlError::XmlError(std::string_view path, Kind kind, std::string cause)
    : std::runtime_error(fmt::format("{0} Load Exception", path)),
      kind_(kind),
      cause_(std::move(cause)) {}

std::string XMLExtension::XMLReplace(std::string_view text) {
  return MyExtention::XMLReplace(text);
}

std::string XMLExtension::StringParse(const tinyxml2::XMLDocument& _this, std::string_view tag) {
  const std::vector<std::string> names = Cut(tag, '/');
  // An empty path is cut into one empty name and is refused here too, as are "/a", "a/" and
  // "a//b".
  for (const std::string& n : names)
    if (n.empty()) throw XmlError(tag, XmlError::Kind::BadPath, "the path has an empty step");
  const tinyxml2::XMLElement* e = FindFirst(&_this, names, 0);
  if (!e) throw XmlError(tag, XmlError::Kind::MissingPath, "no element on the path");
  std::string text;
  AppendInnerText(e, text);
  // Blanks inside the text go as well, so a list written "1, 2" is already "1,2" when StringParses
  // cuts it.
  return XMLReplace(text);
}

int XMLExtension::IntParse(const tinyxml2::XMLDocument& _this, std::string_view tag) {
  const std::string text = StringParse(_this, tag);
  XMLParamDebug(tag, text);
  return MyExtention::ToInt(text);
}

float XMLExtension::SingleParse(const tinyxml2::XMLDocument& _this, std::string_view tag) {
  const std::string text = StringParse(_this, tag);
  XMLParamDebug(tag, text);
  // Parsed as a double first, then narrowed to float.
  return static_cast<float>(MyExtention::ToDouble(text));
}

double XMLExtension::DecimalParse(const tinyxml2::XMLDocument& _this, std::string_view tag) {
  const std::string text = StringParse(_this, tag);
  XMLParamDebug(tag, text);
  return MyExtention::ToDouble(text);
}

std::vector<std::string> XMLExtension::StringParses(const tinyxml2::XMLDocument& _this,
                                                    std::string_view tag) {
  const std::string text = StringParse(_this, tag);
  XMLParamDebug(tag, text);
  return Cut(text, ',');
}

std::vector<int> XMLExtension::IntParses(const tinyxml2::XMLDocument& _this, std::string_view tag) {
  return ParseEach<int>(_this, tag, [](const std::string& p) { return MyExtention::ToInt(p); });
}

std::vector<float> XMLExtension::SingleParses(const tinyxml2::XMLDocument& _this,
                                              std::string_view tag) {
  return ParseEach<float>(_this, tag, [](const std::string& p) {
    return static_cast<float>(MyExtention::ToDouble(p));
  });
}

std::vector<double> XMLExtension::DecimalParses(const tinyxml2::XMLDocument& _this,
                                                std::string_view tag) {
  return ParseEach<double>(_this, tag,
                           [](const std::string& p) { return MyExtention::ToDouble(p); });
}

void XMLExtension::XMLParamDebug(std::string_view variable, std::string_view text) {
  XMLDebug::Log(StringBuild("LoadXml-->", variable, ":", text));
}

bool XMLExtension::MultipleContains(std::string_view _this,
                                    std::initializer_list<std::string_view> str) {
  return MyExtention::MultipleContains(_this, str);
}

}  // namespace qm
