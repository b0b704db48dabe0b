"""The keys of the properties store: settings of the TOKEN section."""

P_TOKEN_LIFETIME = "lifetime_seconds"
P_MAX_SESSION = "max_session_minutes"
P_NO_IDLE_MAX_SESSION = "max_dashboard_session_minutes"
P_MAX_RESET_ATTEMPTS = "max_reset_attempts"
P_RESET_LOCKTIME = "reset_lock_hours"
