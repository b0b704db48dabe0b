/*
 * Words the notices for stopped services and for certificates near or past their expiry. The three
 * certificate checks differ only in record key and label: check_certificate finds the record and
 * describe_certificate turns its status into a line. Absent data gives None, which the report
 * leaves out.
 */
#include "utilities/ha/selfwatch/services.hpp"

#include <optional>

#include "utilities/ha/selfwatch/snapshot.hpp"

namespace tarvo::selfwatch {
namespace {

// Tests for the keys itself instead of using find_record, so an absent certificate leaves no debug
// line.
Value check_certificate(const Value& snapshot, const char* record, const char* label) {
  const Value section = ha_name("NODE_HEALTH_MISC_STAT");
  const Value key = ha_name(record);
  if (!snapshot.contains(section) || !snapshot[section].contains(key)) return py::none();
  // Called by its published name, so a replacement bound in the Python module takes effect here as
  // well.
  return py::global("_monitor_cert_expiry")(snapshot[section][key], label);
}

}  // namespace

Value monitor_product_service(const Value& snapshot) {
  const std::optional<Value> services = find_section(snapshot, "NODE_HEALTH_PRODUCT_SERVICES");
  if (!services) return py::none();
  const Value stopped = (*services)["not_running"];
  // An empty list means that all is running; without this test the notice would go out with no
  // names in it.
  if (py::length(stopped) == 0) return py::none();
  return notice("SERVICES_NOT_RUNNING_MSG", Value("<br>").call("join", stopped));
}

Value describe_certificate(const Value& record, const Value& label) {
  if (!record) return py::none();
  const Value status = record.get(ha_name("EXPIRY_STATUS"));
  // For the label "Nginx" and an expired record this gives "Nginx Certificate Expired On " and
  // then the record's date.
  const auto line = [&](const char* state) {
    return py::to_text(label) + state + record.get(ha_name("EXPIRY_DATE"));
  };
  if (status == ha_name("EXPIRY_STATUS_EXPIRED")) return line(" Certificate Expired On ");
  if (status == ha_name("EXPIRY_STATUS_EXPIRING_SOON")) return line(" Certificate Expiring On ");
  return py::none();
}

Value monitor_rnx_cert_expiry(const Value& snapshot) {
  return check_certificate(snapshot, "NODE_HEALTH_MISC_RNX_CERT_STATUS", "RNX");
}

Value monitor_cert_expiry_pg(const Value& snapshot) {
  return check_certificate(snapshot, "NODE_HEALTH_MISC_PG_CERT_STATUS", "Postgres");
}

Value monitor_cert_expiry_nginx(const Value& snapshot) {
  return check_certificate(snapshot, "NODE_HEALTH_MISC_NGINX_CERT_STATUS", "Nginx");
}

}  // namespace tarvo::selfwatch
