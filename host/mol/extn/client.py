"""The host appliance's extension client."""

from tarvo_host import settings


class ExtensionClient:
    @staticmethod
    def get_extension(logger):
        """Raises unless the platform runs as an extension."""
        if not settings.section("EXTENSION")["enabled"]:
            raise LookupError("The platform is not an extension of a host appliance")
        logger.info("Running as an extension of a host appliance")
