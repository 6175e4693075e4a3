// Bus types that other parts of the bus define; records and port signatures
// only name them.
#pragma once

class DVMNode;

namespace qfx {

template <typename Access>
class Channel;
class MemoryPage;
class RevokeTransaction;  // opaque: only the bus slave looks inside
struct slave_config_t;
struct RemapRequest;
class TransactionGenerator;
class StreamingTransactionGenerator;
class RandomContextTransactionGenerator;

}  // namespace qfx
