// How scene files reach C++ components: each component type registers a factory and a Bind
// function that names its fields (values, references to objects or components, lists, event
// lists) and the methods that event lists may call. The loader drives a Binder over the fields a
// scene file gives; the same Bind code serves reading, resolving references and checking.
#pragma once

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/event_list.h"
#include "engine/object.h"

namespace qm {

class Binder;

// One event-list-callable method of a component type: receives the component and the fixed
// argument as written in the scene ("" when none). Returns an error text for a bad argument.
using MethodFn = std::function<void(Component&, const std::string& arg)>;
using ArgCheckFn = std::function<std::string(const std::string& arg)>;

struct ComponentType {
  std::string name;
  std::function<std::unique_ptr<Component>()> create;
  // Optional: creates the component from fields it needs at construction (e.g. a tween's kind);
  // used instead of `create` when set. Fields it reads count as used.
  std::function<std::unique_ptr<Component>(Binder&)> create_from;
  std::function<void(Component&, Binder&)> bind;
  std::map<std::string, MethodFn, std::less<>> methods;
  std::map<std::string, ArgCheckFn, std::less<>> arg_checks;  // optional, per method
};

class ComponentRegistry {
 public:
  // Registers T under `name`. T must be default-constructible and have
  //   static void Bind(T& self, Binder& b);
  template <class T>
  ComponentType& Register(std::string name) {
    ComponentType t;
    t.name = name;
    t.create = [] { return std::make_unique<T>(); };
    t.bind = [](Component& c, Binder& b) { T::Bind(static_cast<T&>(c), b); };
    return types_[std::move(name)] = std::move(t);
  }
  // Registers T with its field binding given apart (types that cannot carry a static Bind).
  template <class T>
  ComponentType& Register(std::string name, void (*bind)(T&, Binder&)) {
    ComponentType t;
    t.name = name;
    t.create = [] { return std::make_unique<T>(); };
    t.bind = [bind](Component& c, Binder& b) { bind(static_cast<T&>(c), b); };
    return types_[std::move(name)] = std::move(t);
  }
  // Adds an event-list method to a registered type: `fn(self, arg)`.
  template <class T>
  void Method(std::string_view type, std::string method,
              std::function<void(T&, const std::string&)> fn, ArgCheckFn check = nullptr) {
    auto& t = types_.at(std::string(type));
    t.methods[method] = [fn](Component& c, const std::string& arg) { fn(static_cast<T&>(c), arg); };
    if (check) t.arg_checks[std::move(method)] = std::move(check);
  }
  const ComponentType* Find(std::string_view name) const {
    auto it = types_.find(name);
    return it == types_.end() ? nullptr : &it->second;
  }
  // The type a live component was registered as (by its TypeName()).
  const ComponentType* TypeOf(const Component& c) const { return Find(c.TypeName()); }
  const std::map<std::string, ComponentType, std::less<>>& types() const { return types_; }

 private:
  std::map<std::string, ComponentType, std::less<>> types_;
};

}  // namespace qm
