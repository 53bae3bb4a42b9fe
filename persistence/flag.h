// Flag<T>: up to 32 on/off flags named by the members of an enumeration T, one bit per member
// value. Memory only; a caller that keeps a set across runs stores Value() itself. C++ cannot list
// an enumeration's members or names, so they come from FlagNames<T> (see below).
#pragma once

#include <cxxabi.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <initializer_list>
#include <string>
#include <string_view>
#include <type_traits>
#include <typeinfo>
#include <vector>

#include "engine/debug.h"

namespace qm {

template <class T>
struct FlagMember {
  T value;
  std::string_view name;
};

// Specialise for an enumeration to give its type name and its members (any order):
//   template <> struct FlagNames<Door> {
//     static constexpr std::string_view type_name = "Door";
//     static constexpr FlagMember<Door> members[] = {{Door::Open, "Open"}, {Door::MAX, "MAX"}};
//   };
// Without a specialisation the members are taken to be the values 0 to the maximum given at
// creation (the usual shape; at most up to 32), each named by its decimal value, and the type name
// is the C++ name of T.
template <class T>
struct FlagNames {};

template <class T>
class Flag {
  static_assert(std::is_enum_v<T>, "Flag is a set over an enumeration");

 public:
  // All flags off. `max` is the enumeration's maximum member; its value is GetFlags()'s length.
  explicit Flag(T max) : temp_(max) {
    if constexpr (requires { FlagNames<T>::members; }) {
      type_name_ = FlagNames<T>::type_name;
      for (const FlagMember<T>& m : FlagNames<T>::members) members_.push_back(m);
    } else {
      type_name_ = DemangledName();
      const int64_t last = std::min<int64_t>(ValueOf(max), 32);
      for (int64_t v = 0; v <= last; ++v) members_.push_back({static_cast<T>(v), {}});
    }
    SortMembers();
  }
  // The same with the type name and members given here (overrides any FlagNames<T>).
  Flag(T max, std::string_view type_name, std::initializer_list<FlagMember<T>> members)
      : temp_(max), type_name_(type_name), members_(members) {
    SortMembers();
  }

  // true if the member's value is outside 0..31.
  static bool ErrorCheck(T num) { return ValueOf(num) > 31 || ValueOf(num) < 0; }

  void OnFlag(T num) {
    if (ErrorCheck(num)) {
      Debug::LogWarning("Not able to turn ON the " + NameOf(num));
      return;
    }
    flag_ |= Mask(num);
  }
  void OffFlag(T num) {
    if (ErrorCheck(num)) {
      Debug::LogWarning("Not able to turn OFF the " + NameOf(num));
      return;
    }
    flag_ &= ~Mask(num);
  }
  // Out-of-range members are dropped silently.
  void SetFlag(T num, bool arg_flag) {
    if (ErrorCheck(num)) return;
    if (arg_flag)
      flag_ |= Mask(num);
    else
      flag_ &= ~Mask(num);
  }
  // Every member in ascending value order except the last (the maximum member).
  void SetFlag(bool arg_flag) {
    for (size_t i = 0; i + 1 < members_.size(); ++i) SetFlag(members_[i].value, arg_flag);
  }
  // An out-of-range member always reads false.
  bool GetFlag(T num) const { return (flag_ & Mask(num)) != 0 && !ErrorCheck(num); }
  // One element per member in ascending value order, as many as the maximum's value; elements past
  // the last known member read false.
  std::vector<bool> GetFlags() const {
    const int64_t n = std::max<int64_t>(0, ValueOf(temp_));
    std::vector<bool> out(static_cast<size_t>(n), false);
    for (size_t i = 0; i < out.size() && i < members_.size(); ++i)
      out[i] = GetFlag(members_[i].value);
    return out;
  }
  // Logs "Type.Member: True" or "...: False".
  void ShowFlag(T num) const {
    Debug::Log(type_name_ + "." + NameOf(num) + ": " + (GetFlag(num) ? "True" : "False"));
  }
  void ShowAllFlag() const {
    for (size_t i = 0; i + 1 < members_.size(); ++i) ShowFlag(members_[i].value);
  }

  // The flag word; bit 31 set makes it negative.
  int32_t Value() const { return static_cast<int32_t>(flag_); }
  T Max() const { return temp_; }
  // The member's name, or its decimal value when no member of that value is known.
  std::string NameOf(T num) const {
    for (const FlagMember<T>& m : members_)
      if (m.value == num && !m.name.empty()) return std::string(m.name);
    return std::to_string(ValueOf(num));
  }

 private:
  static constexpr uint32_t kBaseFlag = 1;  // the unit bit

  static int64_t ValueOf(T num) {
    return static_cast<int64_t>(static_cast<std::underlying_type_t<T>>(num));
  }
  // BASE_FLAG shifted by the low five bits of the value; unsigned, so bit 31 is well defined.
  static uint32_t Mask(T num) {
    return kBaseFlag << (static_cast<uint32_t>(static_cast<uint64_t>(ValueOf(num))) & 31u);
  }
  void SortMembers() {
    std::stable_sort(members_.begin(), members_.end(),
                     [](const FlagMember<T>& a, const FlagMember<T>& b) {
                       return ValueOf(a.value) < ValueOf(b.value);
                     });
  }
  static std::string DemangledName() {
    int status = 0;
    char* s = abi::__cxa_demangle(typeid(T).name(), nullptr, nullptr, &status);
    std::string name = status == 0 && s ? s : typeid(T).name();
    std::free(s);
    return name;
  }

  uint32_t flag_ = 0;
  T temp_;
  std::string type_name_;
  std::vector<FlagMember<T>> members_;
};

}  // namespace qm
