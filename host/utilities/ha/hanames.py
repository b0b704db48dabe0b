"""The names of the high-availability support, and this appliance's key pair."""

from tarvo_host import paths

APPLIANCE_PUBLIC_KEY = paths.APPLIANCE_PUBLIC_KEY.read_text().strip()
APPLIANCE_PRIVATE_KEY = paths.APPLIANCE_PRIVATE_KEY.read_text().strip()

# The sections of a node-health snapshot
SECTIONS = (
    NODE_HEALTH_PRODUCT_SERVICES := "services",
    NODE_WORKFLOW := "workflow",
    NODE_HEALTH_DISK := "disk",
    NODE_HEALTH_MEMORY := "memory",
    NODE_HEALTH_CPU := "cpu",
    NODE_HEALTH_PROCESSES := "processes",
    NODE_HEALTH_MISC_STAT := "misc",
)

# The records of its misc section
NODE_HEALTH_WAL = "wal"
NODE_HEALTH_MISC_RNX_CERT_STATUS = "rnx_certificate"
NODE_HEALTH_MISC_PG_CERT_STATUS = "postgres_certificate"
NODE_HEALTH_MISC_NGINX_CERT_STATUS = "nginx_certificate"
EXPIRY_STATUS = "status"
EXPIRY_DATE = "expiry_date"
EXPIRY_STATUS_EXPIRED = "expired"
EXPIRY_STATUS_EXPIRING_SOON = "expiring_soon"

# The HA settings
CONFIGPROPS_KEY_ENABLED = "enabled"
CONFIGPROPS_KEY_DISK_THRESHOLD = "disk_threshold"
CONFIGPROPS_KEY_MEMORY_THRESHOLD = "memory_threshold"
CONFIGPROPS_KEY_SWAP_MEMORY_THRESHOLD = "swap_threshold"
CONFIGPROPS_KEY_CPU_THRESHOLD = "cpu_threshold"
CONFIGPROPS_KEY_WORKFLOW_THRESHOLD = "workflow_threshold"
CONFIGPROPS_KEY_WAL_THRESHOLD = "wal_threshold"
DEFAULT_DISK_THRESHOLD = 90
DEFAULT_MEMORY_THRESHOLD = 90
DEFAULT_SWAP_MEMORY_THRESHOLD = 50
DEFAULT_CPU_THRESHOLD = 90
DEFAULT_WORKFLOW_THRESHOLD = 1000
DEFAULT_WAL_THRESHOLD = 10
