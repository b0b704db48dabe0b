/*
 * Runs the checks one after another on a single snapshot and joins their notices into one HTML
 * string. Each check is called through its published Python name, and its own predicate decides
 * whether the result enters the report. The enabled setting is read first, so no check runs while
 * notifications are off.
 */
#include "utilities/ha/selfwatch/report.hpp"

#include <array>

#include "utilities/ha/selfwatch/snapshot.hpp"

namespace tarvo::selfwatch {
namespace {

// An empty string still counts here and would add a bare "<br>"; is_not_empty drops both None and
// "".
bool is_given(const Value& result) { return !result.is_none(); }
bool is_not_empty(const Value& result) { return static_cast<bool>(result); }

struct Check {
  py::Global run;
  bool (*counts)(const Value& result);
};

// The order of the entries is the order of the notices in the report.
constexpr std::array kChecks{
    Check{.run = {"monitor_product_service"}, .counts = is_given},
    Check{.run = {"monitor_workflow"}, .counts = is_given},
    Check{.run = {"monitor_disk"}, .counts = is_given},
    Check{.run = {"monitor_wal"}, .counts = is_given},
    Check{.run = {"monitor_memory"}, .counts = is_given},
    Check{.run = {"monitor_swap_memory"}, .counts = is_given},
    Check{.run = {"monitor_cpu"}, .counts = is_given},
    Check{.run = {"monitor_rnx_cert_expiry"}, .counts = is_not_empty},
    Check{.run = {"monitor_cert_expiry_pg"}, .counts = is_not_empty},
    Check{.run = {"monitor_cert_expiry_nginx"}, .counts = is_not_empty},
};

}  // namespace

Value perform_self_node_monitoring(const Value& snapshot) {
  Value report = "";
  if (!ha_settings().get(ha_name("CONFIGPROPS_KEY_ENABLED"), false)) return report;
  for (const Check& check : kChecks) {
    const Value result = check.run(snapshot);
    // Notices "A" and "B" give "A<br>B<br>", so the text ends with a break too.
    if (check.counts(result)) report = report + result + "<br>";
  }
  return report;
}

}  // namespace tarvo::selfwatch
