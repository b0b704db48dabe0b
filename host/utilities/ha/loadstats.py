"""This machine's load."""

import os


def get_system_load_details():
    return {"load_avg_minute_15": os.getloadavg()[2], "no_of_logical_cpu_core": os.cpu_count()}
