"""A debugger reaching the board through cpu0's memory spaces, many
accesses at a time: every request of a batch is sent before the first
answer is awaited, so a batch costs about one round trip."""

from board_program import SECURE, GuestMemory
from zrkopal import OpalError, U64Array
from zrkopal.guest import pack_elements, unpack_elements


class MapDebugger(GuestMemory):
    def _batch(self, method, requests):
        """The answers in request order: a result, or the OpalError raised."""
        sent = [self.client.send_call(self.inst_id, method, params) for params in requests]
        answers = []
        for request_id in sent:
            try:
                answers.append(self.client.wait_result(request_id))
            except OpalError as error:
                answers.append(error)
        return answers

    def read_all(self, addresses, byte_width=4, count=1, space=SECURE):
        """Per address: its count elements (one element when count is 1),
        or the OpalError of a failed read."""
        answers = self._batch("memory_read", [{"spaceId": space, "address": address, "byteWidth": byte_width,
                                               "count": count} for address in addresses])
        values = []
        for answer in answers:
            if isinstance(answer, OpalError):
                values.append(answer)
            else:
                elements = unpack_elements(answer["data"], byte_width, count)
                values.append(elements[0] if count == 1 else elements)
        return values

    def write_all(self, writes, byte_width=4, space=SECURE):
        """writes: (address, elements) pairs, elements an int or a list.
        Per write: None when it was answered as a success with no failed
        element, else the OpalError or the list of failed elements."""
        requests = []
        for address, elements in writes:
            elements = elements if isinstance(elements, list) else [elements]
            requests.append({"spaceId": space, "address": address, "byteWidth": byte_width, "count": len(elements),
                             "data": U64Array(pack_elements(elements, byte_width))})
        outcomes = []
        for answer in self._batch("memory_write", requests):
            failed = answer if isinstance(answer, OpalError) else list(answer.get("error", []))
            outcomes.append(failed or None)
        return outcomes
