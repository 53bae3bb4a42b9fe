#include "pictures/svg_use_budget.h"

#include <fmt/format.h>
#include <libxml/parser.h>
#include <libxml/tree.h>

#include <algorithm>
#include <climits>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <vector>

namespace qm {

namespace {

struct Doc {
  xmlDocPtr doc = nullptr;
  ~Doc() {
    if (doc) xmlFreeDoc(doc);
  }
};

std::string_view Attr(xmlNodePtr n, const char* name, const xmlChar* ns = nullptr) {
  for (xmlAttrPtr a = n->properties; a; a = a->next) {
    if (xmlStrcmp(a->name, reinterpret_cast<const xmlChar*>(name)) != 0) continue;
    if (ns && (!a->ns || xmlStrcmp(a->ns->href, ns) != 0)) continue;
    if (a->children && a->children->type == XML_TEXT_NODE && a->children->content)
      return reinterpret_cast<const char*>(a->children->content);
    return {};
  }
  return {};
}

// The element a <use> refers to ("#id", as href or xlink:href), or null.
std::string_view UseTarget(xmlNodePtr n) {
  static const xmlChar* kXlink = reinterpret_cast<const xmlChar*>("http://www.w3.org/1999/xlink");
  std::string_view ref = Attr(n, "href");
  if (ref.empty()) ref = Attr(n, "href", kXlink);
  if (ref.size() < 2 || ref.front() != '#') return {};
  return ref.substr(1);
}

class Counter {
 public:
  explicit Counter(xmlNodePtr root) { Index(root); }

  // What `n` amounts to with every <use> expanded: its elements (itself included) and how many
  // levels deep they reach (1 for a leaf).
  struct Size {
    int64_t elements = 0;
    int height = 0;
  };

  // Stops early past the budget, past the depth, or at a <use> that leads back to an element it
  // lies in.
  Size Count(xmlNodePtr n) {
    if (cycle_ || deep_) return {};
    if (auto it = done_.find(n); it != done_.end()) {
      // Counted before, perhaps higher up: it may reach too deep from here.
      if (on_path_.size() + it->second.height > static_cast<size_t>(kMaxExpandedSvgDepth))
        deep_ = n;
      return it->second;
    }
    if (on_path_.size() >= static_cast<size_t>(kMaxExpandedSvgDepth)) {
      deep_ = n;
      return {};
    }
    on_path_.insert(n);
    Size size{1, 1};
    auto add = [&size](Size below) {
      size.elements += below.elements;
      size.height = std::max(size.height, below.height + 1);
    };
    if (xmlStrcmp(n->name, reinterpret_cast<const xmlChar*>("use")) == 0) {
      const std::string_view target = UseTarget(n);
      if (auto it = ids_.find(std::string(target)); !target.empty() && it != ids_.end()) {
        if (on_path_.count(it->second))
          cycle_ = n;
        else
          add(Count(it->second));
      }
    }
    for (xmlNodePtr c = n->children;
         c && !cycle_ && !deep_ && size.elements <= kMaxExpandedSvgElements; c = c->next)
      if (c->type == XML_ELEMENT_NODE) add(Count(c));
    on_path_.erase(n);
    if (size.elements > kMaxExpandedSvgElements && !over_) over_ = n;
    size.elements = std::min<int64_t>(size.elements, kMaxExpandedSvgElements + 1);
    if (!cycle_ && !deep_) done_[n] = size;
    return size;
  }
  // The deepest element found past the budget (the first to pass it).
  xmlNodePtr over() const { return over_; }
  // The first <use> found that leads back to an element it lies in (itself included), or null.
  xmlNodePtr cycle() const { return cycle_; }
  // The first element found deeper than kMaxExpandedSvgDepth, or null.
  xmlNodePtr deep() const { return deep_; }

 private:
  void Index(xmlNodePtr n) {
    // Iterative: the document's depth is libxml2's to bound, not this stack's. In document order,
    // so that of two elements with one id the first is kept, as librsvg keeps it.
    std::vector<xmlNodePtr> todo{n};
    while (!todo.empty()) {
      xmlNodePtr e = todo.back();
      todo.pop_back();
      if (e->type != XML_ELEMENT_NODE) continue;
      const std::string_view id = Attr(e, "id");
      if (!id.empty()) ids_.emplace(std::string(id), e);
      xmlNodePtr last = e->children;
      while (last && last->next) last = last->next;
      for (xmlNodePtr c = last; c; c = c->prev) todo.push_back(c);
    }
  }

  std::unordered_map<std::string, xmlNodePtr> ids_;
  std::unordered_map<xmlNodePtr, Size> done_;
  std::unordered_set<xmlNodePtr> on_path_;
  xmlNodePtr over_ = nullptr;
  xmlNodePtr cycle_ = nullptr;
  xmlNodePtr deep_ = nullptr;
};

}  // namespace

bool WithinUseBudget(const std::string& svg, std::string* error, int* line) {
  *line = 0;
  if (svg.find("use") == std::string::npos) return true;       // nothing to expand
  if (svg.size() > static_cast<size_t>(INT_MAX)) return true;  // the file limit refuses it
  Doc d;
  d.doc = xmlReadMemory(svg.data(), static_cast<int>(svg.size()), "picture.svg", nullptr,
                        XML_PARSE_NONET | XML_PARSE_NOERROR | XML_PARSE_NOWARNING);
  if (!d.doc) return true;
  xmlNodePtr root = xmlDocGetRootElement(d.doc);
  if (!root) return true;
  Counter counter(root);
  const int64_t total = counter.Count(root).elements;
  if (xmlNodePtr at = counter.cycle()) {
    *line = static_cast<int>(xmlGetLineNo(at));
    *error =
        "a <use> leads back to an element it lies in (a picture may copy a part of itself, not "
        "itself)";
    return false;
  }
  if (xmlNodePtr at = counter.deep()) {
    *line = static_cast<int>(xmlGetLineNo(at));
    *error = fmt::format(
        "its <use> references nest it more than {} elements deep (librsvg draws every level on "
        "its stack)",
        kMaxExpandedSvgDepth);
    return false;
  }
  if (total > kMaxExpandedSvgElements) {
    if (xmlNodePtr at = counter.over()) *line = static_cast<int>(xmlGetLineNo(at));
    *error = fmt::format(
        "its <use> references expand it to more than {} elements (a picture may copy a part, "
        "not copies of copies without end)",
        kMaxExpandedSvgElements);
    return false;
  }
  return true;
}

}  // namespace qm
