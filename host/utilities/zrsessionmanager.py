"""Units of work on the database."""

from sqlalchemy.orm import Session

from tarvo_host import database


class ZrSessionManager:
    """Each entry is one transaction: committed when left normally, else rolled back."""

    def __enter__(self):
        self.session = Session(database.engine())
        return self

    def __exit__(self, error_type, error, trace):
        try:
            if error_type is None:
                self.session.commit()
        finally:
            self.session.close()
            # A query that is run after the block must give its connection back by itself.
            self.session.autocommit = True
