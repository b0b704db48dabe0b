/*
 * Renders records as bordered HTML tables for the notices. The three process functions pick one
 * resource's list from the snapshot and hand it to get_tabulate_string by its published name. That
 * function wraps a single dict in a list, so one record and many take the same path.
 */
#include "utilities/ha/selfwatch/tables.hpp"

#include "utilities/ha/selfwatch/snapshot.hpp"

namespace tarvo::selfwatch {
namespace {

Value html_table(const Value& rows, const Value& headers) {
  const Value library = py::global("tabulate");
  // This is a setting of the tabulate module, not of the call, so it stays on for other users of
  // the library in the process.
  library.set_attr("PRESERVE_WHITESPACE", true);
  return library.call("tabulate", rows, headers, "tablefmt"_kw = "html")
      .call("replace", "<table>", R"(<table border="1px">)");
}

Value table_of_records(const Value& records) {
  if (!records) return "";
  // Headers come from the first record and rows are filled by position, so the records need the
  // same keys in the same order.
  const Value headers = py::to_list(records[0].call("keys"));
  const Value rows = py::list();
  for (const Value record : records) rows.call("append", py::to_list(record.call("values")));
  return html_table(rows, headers);
}

Value process_table(const Value& snapshot, const char* resource) {
  const Value section = snapshot.get(ha_name("NODE_HEALTH_PROCESSES"));
  // A missing section and a missing resource both end as an empty list, which renders as "".
  const Value processes = section ? section.get(resource) : py::none();
  return table_of(processes ? processes : py::list());
}

}  // namespace

Value get_tabulate_string(const Value& dataset) {
  if (dataset.is_instance(py::global("list"))) return table_of_records(dataset);
  if (dataset.is_instance(py::global("dict"))) return table_of_records(py::list({dataset}));
  return html_table(py::none(), py::none());
}

Value get_cpu_consuming_processes(const Value& snapshot) { return process_table(snapshot, "cpu"); }
Value get_ram_consuming_processes(const Value& snapshot) { return process_table(snapshot, "ram"); }
Value get_swap_consuming_processes(const Value& snapshot) {
  return process_table(snapshot, "swap");
}

}  // namespace tarvo::selfwatch
