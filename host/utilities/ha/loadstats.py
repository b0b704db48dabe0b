"""This node's load."""

import os

# The figures that a saved snapshot came with. They say more about it than the present ones.
recorded = None


def get_system_load_details():
    present = {"load_avg_minute_15": os.getloadavg()[2], "no_of_logical_cpu_core": os.cpu_count()}
    return recorded or present
