// Serves the transaction behaviours (read, write, debugRead, debugWrite) of
// a component's slave bus port by re-issuing each transaction as a request
// into the port's own doReadAccess or doWriteAccess, through an internal bus
// master port, so that it takes the path of an access from the interconnect.
// Any component that owns a slave bus port may embed one; declare it after
// the port.
#pragma once

#include <memory>
#include <string>

#include "bus/master/qfxbusmaster.h"
#include "bus/records/transactions.h"

namespace loom {
class Component;
}  // namespace loom

namespace qfx {

class LegacyTransactionAdapter {
public:
    // `instanceName` names the internal bus master, a child of `owner`.
    LegacyTransactionAdapter(Bus& slavePort, std::string instanceName, loom::Component& owner);
    ~LegacyTransactionAdapter();
    LegacyTransactionAdapter(const LegacyTransactionAdapter&) = delete;
    LegacyTransactionAdapter& operator=(const LegacyTransactionAdapter&) = delete;

    // Binds the four transaction behaviours of the slave port to this.
    void bindBehaviours();

    // The caller's beat index ends at its beat count. The debug pair sets
    // the debug flag; the other pair clears it and its companion bit.
    Tx_Result read(ReadTransaction tx);
    Tx_Result write(WriteTransaction tx);
    Tx_Result debugRead(ReadTransaction tx);
    Tx_Result debugWrite(WriteTransaction tx);

private:
    // Made on first use and kept.
    qfxbusmaster_t& master();
    template <bool IsWrite, bool IsDebug>
    Tx_Result reissue(const TransactionBase& tx);

    Bus& port_;
    std::string name_;
    loom::Component& owner_;
    std::unique_ptr<qfxbusmaster_t> master_;
};

}  // namespace qfx
