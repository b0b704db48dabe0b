// utilities.ha.selfwatch: the HTML report of what is out of bounds on this node.
#include "interop/platform.hpp"
#include "utilities/ha/selfwatch/report.hpp"
#include "utilities/ha/selfwatch/services.hpp"
#include "utilities/ha/selfwatch/tables.hpp"
#include "utilities/ha/selfwatch/thresholds.hpp"

using namespace tarvo;
using namespace tarvo::selfwatch;
using py::param;

// The checks find hanames, get_ha_settings, the message templates and one another by name while
// they run. A name that is renamed or dropped here therefore fails at the call, not at compile
// time.
TARVO_MODULE(selfwatch) {
  py::import_module("tabulate");
  py::import_from("utilities.ha", {"hanames"});
  // notice() looks templates such as SWAP_THRESHOLD_REACHED_MSG up as bare globals, and no other
  // import here names them, so they have to come from this one.
  py::import_all("utilities.ha.hanotices");
  py::import_module("utilities.ha.loadstats");
  py::import_module("utilities.ha.primacy");
  py::import_from("utilities.ha.hasettings", {"get_ha_settings"});
  py::import_module("log.zrlog");
  logger::create(py::global("log.zrlog.get_ha_logger"));

  const auto snapshot = param("system_health");
  py::def("get_tabulate_string", get_tabulate_string, param("dataset"));
  py::def("get_cpu_consuming_processes", get_cpu_consuming_processes, snapshot);
  py::def("get_ram_consuming_processes", get_ram_consuming_processes, snapshot);
  py::def("get_swap_consuming_processes", get_swap_consuming_processes, snapshot);

  // The table in report.cpp holds the monitor_ names as strings, so a rename has to be made in
  // both places.
  py::def("monitor_disk", monitor_disk, snapshot);
  py::def("monitor_memory", monitor_memory, snapshot);
  py::def("monitor_swap_memory", monitor_swap_memory, snapshot);
  py::def("monitor_cpu", monitor_cpu, snapshot);
  py::def("monitor_workflow", monitor_workflow, snapshot);
  py::def("monitor_wal", monitor_wal, snapshot);

  py::def("monitor_product_service", monitor_product_service, snapshot);
  // Published under the name that check_certificate calls, which differs from the C++ one.
  py::def("_monitor_cert_expiry", describe_certificate, param("cert_details"), param("cert_type"));
  py::def("monitor_rnx_cert_expiry", monitor_rnx_cert_expiry, snapshot);
  py::def("monitor_cert_expiry_pg", monitor_cert_expiry_pg, snapshot);
  py::def("monitor_cert_expiry_nginx", monitor_cert_expiry_nginx, snapshot);

  py::def("perform_self_node_monitoring", perform_self_node_monitoring, snapshot);
}
