"""This node's place in the cluster."""

from tarvo_host import settings


def get_current_node_name():
    return settings.section("CLUSTER")["node_name"]


def is_cluster_formed():
    return settings.section("CLUSTER")["formed"]
