"""Client of the Opal debug server: the WordJSON codec, a client instance
that calls and serves functions over TCP, the command line
(python3 -m zrkopal), and zrkopal.guest for scripts that play the board's
guest."""

from .client import OpalClient
from .errors import OpalError
from .image_pull import ImagePullServer, load_image_pull
from .messages import NO_DATA, ErrorResponse, Notification, Request, Response
from .wordjson import S64, TypeMismatchError, U64Array, WordJsonError, decode, encode

__all__ = ["OpalClient", "OpalError", "ImagePullServer", "load_image_pull", "NO_DATA", "ErrorResponse",
           "Notification", "Request", "Response", "S64", "TypeMismatchError", "U64Array", "WordJsonError", "decode",
           "encode"]
