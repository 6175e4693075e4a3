"""The client side of image_loadDataPull: files opened under tags and served
chunk by chunk through image_loadDataRead, as a target that pulls an image
asks for them, until it ends the pull."""

from . import errors
from .errors import OpalError

# The largest chunk served: what a target asks for per call.
MAX_CHUNK = 0x100000
E_data_size_error = errors.CODES["E_data_size_error"]


def _argument(params, name, kind, optional=False):
    """A NumberU64 or Boolean argument as the C++ readers take it."""
    if name not in params:
        if optional:
            return False
        raise OpalError(errors.E_missing_mandatory_argument, "Missing mandatory argument.", {"name": name})
    value = params[name]
    if kind is bool:
        if isinstance(value, bool) or (isinstance(value, int) and value in (0, 1)):
            return bool(value)
        raise OpalError(errors.E_argument_type_mismatch, "Cannot convert value to bool.", {"name": name})
    if isinstance(value, bool) or not isinstance(value, int) or value < 0:
        raise OpalError(errors.E_argument_type_mismatch, "Cannot convert non-numeric type to Number.",
                        {"name": name})
    return value


class ImagePullServer:
    """Serves "image_loadDataRead" for the client it is given. A tag is the
    position of its file in the list; closed files keep their place, so tags
    are never reused."""

    def __init__(self, client):
        self._files = []
        client.serve("image_loadDataRead", self._read)

    def open_image(self, path):
        """Opens the file for reading; returns its tag."""
        self._files.append(open(path, "rb"))  # noqa: SIM115 - closed by the end of its pull or close()
        return len(self._files) - 1

    def is_open(self, tag):
        return 0 <= tag < len(self._files) and self._files[tag] is not None

    def close(self):
        """Closes every file still open."""
        for tag, file in enumerate(self._files):
            if file is not None:
                file.close()
                self._files[tag] = None

    def read_chunk(self, tag, position, size, end):
        """Up to size bytes at position (none at or past the end), then the
        file closed when end is set. Unknown or closed tags and refused
        seeks raise E_io_error, a size above MAX_CHUNK E_data_size_error
        (refused rather than cut, so that no cut chunk ends an image)."""
        if not self.is_open(tag):
            raise OpalError(errors.E_io_error, "Failed to read data")
        if size > MAX_CHUNK:
            raise OpalError(E_data_size_error, "Failed to read data")
        file = self._files[tag]
        data = b""
        if size:
            try:
                file.seek(position)
            except (OverflowError, ValueError, OSError) as refused:
                raise OpalError(errors.E_io_error, "Failed to read data") from refused
            data = file.read(size)
        if end:
            file.close()
            self._files[tag] = None
        return data

    def _read(self, client, params, message):
        tag = _argument(params, "tag", int)
        position = _argument(params, "position", int)
        size = _argument(params, "size", int)
        end = _argument(params, "end", bool, optional=True)
        return {"data": self.read_chunk(tag, position, size, end)}


def load_image_pull(client, server, target, file, timeout=None, **params):
    """Calls image_loadDataPull on the target for the file at that path, served
    by server while the call waits; params are the call's other arguments
    (path hint, rawAddr, rawSpaceId). Returns the call's result."""
    tag = server.open_image(file)
    try:
        return client.call(target, "image_loadDataPull", dict(params, tag=tag), timeout=timeout)
    finally:
        # A target that never ended the pull leaves the file open.
        if server.is_open(tag):
            server.read_chunk(tag, 0, 0, True)
