#include "utilities/util/texts.hpp"

#include <array>

#include "interop/module.hpp"

namespace tarvo::util {
namespace {

struct Unit {
  const char* plural;
  const char* singular;
  int seconds;
};

constexpr std::array kUnits{
    Unit{.plural = "hours", .singular = "hour", .seconds = 3600},
    Unit{.plural = "minutes", .singular = "minute", .seconds = 60},
    Unit{.plural = "seconds", .singular = "second", .seconds = 1},
};

constexpr const char* kNodeNamePlaceholder = "__nodenameplaceholder__";

/// Takes the number before the unit's word off the front of `rest`; 0 when the word is absent.
Value take_count(Value& rest, const Unit& unit) {
  for (const char* word : {unit.plural, unit.singular}) {
    if (!rest.contains(word)) continue;
    const Value pieces = rest.call("split", word);
    rest = pieces[1].call("strip");
    return py::to_int(pieces[0].call("strip"));
  }
  return 0;
}

}  // namespace

Value getuuid() { return py::global("uuid.uuid4")(); }

Value interval_string_to_seconds(const Value& interval) {
  Value rest = interval;
  Value total = 0;
  for (const Unit& unit : kUnits) total = total + (take_count(rest, unit) * unit.seconds);
  return total;
}

Value update_node_name_in_msg(const Value& message) {
  const Value current_node_name = py::load("handlerworkers.nodegroup", "get_current_node_name");
  const Value is_cluster_formed = py::load("handlerworkers.nodegroup", "is_cluster_formed");
  if (!message.contains(kNodeNamePlaceholder)) return message;

  const Value name = current_node_name();
  const Value replacement = is_cluster_formed() && name ? " on node " + name : Value("");
  return message.call("replace", kNodeNamePlaceholder, replacement);
}

}  // namespace tarvo::util
