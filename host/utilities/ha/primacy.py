"""This node's role in the cluster."""

from tarvo_host import settings


def is_primary():
    return settings.section("CLUSTER")["primary"]
