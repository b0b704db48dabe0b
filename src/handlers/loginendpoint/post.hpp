// The login request: which road it takes, and the ladder that answers its failures.
#pragma once

#include "interop/value.hpp"

namespace tarvo::handlers::login {

/// A body that the parser refuses is left for the web application to answer.
void serve_post(const Value& handler);

}  // namespace tarvo::handlers::login
