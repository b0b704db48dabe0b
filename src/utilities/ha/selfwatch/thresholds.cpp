/*
 * Compares readings from the snapshot with thresholds from the HA settings and words a notice for
 * those out of bounds. Each check finds its section or record, reads its threshold through a
 * Gauge, and leaves with None as soon as a condition fails. Tables are built only after that, so a
 * healthy node does no rendering. The CPU and workflow checks also call Python modules for the
 * system load and the primary role.
 */
#include "utilities/ha/selfwatch/thresholds.hpp"

#include <optional>

#include "utilities/ha/selfwatch/snapshot.hpp"
#include "utilities/ha/selfwatch/tables.hpp"

namespace tarvo::selfwatch {
namespace {

/// The names of a threshold's setting, default and message template.
struct Gauge {
  // setting and fallback name attributes of hanames, whereas message names a global of the Python
  // module.
  const char* setting;
  const char* fallback;
  const char* message;
};

constexpr Gauge kDisk{.setting = "CONFIGPROPS_KEY_DISK_THRESHOLD",
                      .fallback = "DEFAULT_DISK_THRESHOLD",
                      .message = "DISK_THRESHOLD_REACHED_MSG"};
constexpr Gauge kMemory{.setting = "CONFIGPROPS_KEY_MEMORY_THRESHOLD",
                        .fallback = "DEFAULT_MEMORY_THRESHOLD",
                        .message = "MEMORY_THRESHOLD_REACHED_MSG"};
constexpr Gauge kSwap{.setting = "CONFIGPROPS_KEY_SWAP_MEMORY_THRESHOLD",
                      .fallback = "DEFAULT_SWAP_MEMORY_THRESHOLD",
                      .message = "SWAP_THRESHOLD_REACHED_MSG"};
constexpr Gauge kCpu{.setting = "CONFIGPROPS_KEY_CPU_THRESHOLD",
                     .fallback = "DEFAULT_CPU_THRESHOLD",
                     .message = "CPU_THRESHOLD_REACHED_MSG"};
constexpr Gauge kWorkflow{.setting = "CONFIGPROPS_KEY_WORKFLOW_THRESHOLD",
                          .fallback = "DEFAULT_WORKFLOW_THRESHOLD",
                          .message = "WORKFLOW_THRESHOLD_REACHED_MSG"};
constexpr Gauge kWal{.setting = "CONFIGPROPS_KEY_WAL_THRESHOLD",
                     .fallback = "DEFAULT_WAL_THRESHOLD",
                     .message = "WAL_THRESHOLD_REACHED_MSG"};

// Read from the settings on each check, so no threshold is cached here. The fallback goes through
// the same integer conversion as a configured value.
Value threshold_of(const Gauge& gauge) {
  return py::to_int(ha_settings().get(ha_name(gauge.setting), ha_name(gauge.fallback)));
}

// The threshold fills the template's first placeholder and the tables the following ones, so the
// argument order has to match the template.
template <class... Tables>
Value reached(const Gauge& gauge, const Value& threshold, const Tables&... tables) {
  return notice(gauge.message, py::to_text(threshold), tables...);
}

Value percent_of(const Value& record) { return py::to_float(record["percent"]); }

// The 15-minute load average as a percentage of the logical cores: a load of 6.0 on 8 cores gives
// 75. It can exceed 100 when more work is queued than the cores can take.
Value load_percent() {
  const Value load = py::global("utilities.ha.loadstats.get_system_load_details")();
  const Value average = py::to_float(load["load_avg_minute_15"]);
  return average / py::to_int(load["no_of_logical_cpu_core"]) * 100;
}

// Shared by the RAM and swap checks. `kind` is the record's key within the memory section, and
// `consumers` is called only once the threshold is reached.
Value check_memory(const Value& snapshot, const char* kind, const Gauge& gauge,
                   const py::Global& consumers) {
  const std::optional<Value> record = find_record(snapshot, "NODE_HEALTH_MEMORY", kind);
  if (!record) return py::none();
  const Value threshold = threshold_of(gauge);
  if (percent_of(*record) < threshold) return py::none();
  const Value reading = table_of(*record);
  return reached(gauge, threshold, reading, consumers(snapshot));
}

/// A queue whose size cannot be read is logged and not reported.
bool has_reached(const Value& queue, const Value& threshold) {
  // The lookup, the conversion and the comparison all run inside the guard, so a missing
  // total_size or one that is no number counts as not reached.
  return py::try_except([&] { return py::to_int(queue["total_size"]) >= threshold; },
                        [](const Value& error) {
                          logger::error(py::to_text(error));
                          return false;
                        });
}

}  // namespace

Value monitor_disk(const Value& snapshot) {
  const std::optional<Value> volumes = find_section(snapshot, "NODE_HEALTH_DISK");
  if (!volumes) return py::none();
  const Value threshold = threshold_of(kDisk);
  const Value full = py::list();
  // Only the volumes that reach the threshold enter the table: at 80, a volume at 80.0 is listed
  // and one at 79.9 is not.
  for (const Value volume : *volumes) {
    if (percent_of(volume) >= threshold) full.call("append", volume);
  }
  return full ? reached(kDisk, threshold, table_of(full)) : py::none();
}

Value monitor_memory(const Value& snapshot) {
  return check_memory(snapshot, "ram", kMemory, {"get_ram_consuming_processes"});
}

Value monitor_swap_memory(const Value& snapshot) {
  return check_memory(snapshot, "swap", kSwap, {"get_swap_consuming_processes"});
}

Value monitor_cpu(const Value& snapshot) {
  const std::optional<Value> cpu = find_section(snapshot, "NODE_HEALTH_CPU");
  if (!cpu) return py::none();
  const Value threshold = threshold_of(kCpu);
  // Both readings are held against the same threshold, and the load is fetched only if the first
  // has reached it. With a threshold of 80, a CPU at 85 percent and a load of 75 percent give no
  // notice.
  if (percent_of(*cpu) < threshold || load_percent() < threshold) return py::none();
  const Value reading = table_of(*cpu);
  return reached(kCpu, threshold, reading, py::global("get_cpu_consuming_processes")(snapshot));
}

Value monitor_workflow(const Value& snapshot) {
  // Asked first, so that other nodes neither search the snapshot nor note a missing queue in the
  // log.
  if (!py::global("utilities.ha.primacy.is_primary")()) return py::none();
  const std::optional<Value> queue = find_record(snapshot, "NODE_WORKFLOW", "mq");
  if (!queue) return py::none();
  const Value threshold = threshold_of(kWorkflow);
  if (!has_reached(*queue, threshold)) return py::none();
  return reached(kWorkflow, threshold,
                 table_of(py::dict({{"total_size", (*queue)["total_size"]}})));
}

Value monitor_wal(const Value& snapshot) {
  const std::optional<Value> wal =
      find_record(snapshot, "NODE_HEALTH_MISC_STAT", ha_name("NODE_HEALTH_WAL"));
  // The entry may be present and still hold None, which find_record passes on as a value; it has
  // to be caught before size_gb is read.
  if (!wal || wal->is_none()) return py::none();
  const Value gigabytes = (*wal)["size_gb"];
  const Value threshold = threshold_of(kWal);
  // A size equal to the threshold is still within bounds, unlike in the other checks: at 10, a log
  // of 10 GB gives None.
  if (gigabytes <= threshold) return py::none();
  return reached(kWal, threshold, table_of(py::dict({{"WAL files size in GB", gigabytes}})));
}

}  // namespace tarvo::selfwatch
