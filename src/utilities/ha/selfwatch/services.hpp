// The checks of stopped services and of certificates. Each gives one line, or None.
#pragma once

#include "interop/value.hpp"

namespace tarvo::selfwatch {

Value monitor_product_service(const Value& snapshot);

/// The line for a certificate that has expired or soon will.
Value describe_certificate(const Value& record, const Value& label);

Value monitor_rnx_cert_expiry(const Value& snapshot);
Value monitor_cert_expiry_pg(const Value& snapshot);
Value monitor_cert_expiry_nginx(const Value& snapshot);

}  // namespace tarvo::selfwatch
