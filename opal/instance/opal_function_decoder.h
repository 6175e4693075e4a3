#pragma once
// The receiving end of an instance: the map of the functions it offers, the
// dispatch of incoming requests to them, the hand-over of responses to the
// pending-request set, and the built-in functions every decoder offers
// (function support and descriptions, proxy functions).

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "opal/core/opal_error_exception.h"
#include "opal/core/opal_value.h"
#include "opal/instance/opal_held_request.h"
#include "opal/instance/opal_keys_by_owner.h"
#include "opal/instance/opal_reserved_names.h"
#include "opal/msg/opal_connection_budget.h"
#include "opal/msg/opal_interface.h"
#include "opal/msg/opal_kind_lines.h"
#include "opal/msg/opal_logger.h"
#include "opal/msg/opal_outgoing_request.h"
#include "opal/msg/opal_received_request.h"

namespace opal {
namespace r0main {

class OpalInstance;

// Not thread-safe: registrations and deliveries happen on the thread that
// owns the instance's channel. Delivery may nest (a handler that waits for an
// answer receives further messages; those that ask a debugger resume instead,
// see resume); an entry removed meanwhile lives until
// every call running through it has returned.
class OpalFunctionDecoder : public OpalInterface {
public:
    class FunctionMapEntry {
    public:
        virtual ~FunctionMapEntry() = default;
        // decoder: the decoder that received the request.
        virtual void call(OpalFunctionDecoder& decoder, OpalReceivedRequest& request) = 0;

        // The function's description, normally an Object; never null once
        // registered. Every instance of a kind shares one copy of it.
        std::shared_ptr<const OpalValue> functionInfo;

    private:
        friend class OpalFunctionDecoder;
        // Calls running through the entry, and whether it left the map while
        // one ran (it is deleted when the last returns). An entry of a kind's
        // shared functions is neither: it lives as long as the process, and
        // decoders on other threads call it too.
        unsigned activeCalls_ = 0;
        bool removed_ = false;
        bool shared_ = false;
    };

    using FunctionMap = std::map<std::string, FunctionMapEntry*, std::less<>>;

    // A member function of any registering class as a map entry.
    template <class T>
    class FunctionMapEntryFunctionoid : public FunctionMapEntry {
    public:
        using Function = void (T::*)(OpalReceivedRequest&);
        FunctionMapEntryFunctionoid(T* o, Function f) : object(o), function(f) {}
        void call(OpalFunctionDecoder&, OpalReceivedRequest& request) override {
            (object->*function)(request);
        }

        T* object;
        Function function;
    };

    // The functions that every decoder of one kind offers alike, the four
    // built-in ones first: described once, never changed, and shared by the
    // decoders of the kind, each of which may still remove one for itself
    // (unregisterFunction) and add its own. A handler is a member function of
    // the decoder or of its instance, called on the receiving decoder's.
    class SharedFunctions {
    public:
        // The four built-in functions.
        SharedFunctions();
        ~SharedFunctions();
        SharedFunctions(const SharedFunctions&) = delete;
        SharedFunctions& operator=(const SharedFunctions&) = delete;

        // Throws as registerFunction does.
        template <class T, void (T::*Function)(OpalReceivedRequest&)>
        void add(std::string_view name, std::string_view functionInfoJson, std::string_view className) {
            insertEntry(functions, name, std::make_unique<SharedEntry<T, Function>>(), functionInfoJson,
                        className);
        }

    private:
        friend class OpalFunctionDecoder;
        FunctionMap functions;  // owns the entries
    };

    // The kind of a decoder that offers the built-in functions alone; made
    // once, it lasts as long as the process.
    static const SharedFunctions& builtinFunctions();

    // Offers the functions of kind and reads OPAL_CHECK_UNSUPPORTED_ARGUMENTS
    // once. instance may be null (proxy registration then cannot ask a
    // target, and kind may hold no function of the instance). kind must
    // outlive the decoder.
    OpalFunctionDecoder(OpalLogger* logger, OpalInstance* instance,
                        const SharedFunctions& kind = builtinFunctions());
    // Deletes the entries.
    ~OpalFunctionDecoder() override;
    OpalFunctionDecoder(const OpalFunctionDecoder&) = delete;
    OpalFunctionDecoder& operator=(const OpalFunctionDecoder&) = delete;

    // Requests and notifications go to opalHandleRequest, everything else to
    // opalHandleResponse. A message without an origin comes from inside the
    // process.
    void opalHandleMessage(const uint64_t* message) override;
    void opalHandleDelivery(const uint64_t* message, const OpalRequestOrigin* origin) override;

    // A second registration of a name throws OpalInternalError; a description
    // that does not parse is logged under className and, unless a complete
    // value was read before the fault, not registered (the reader's error
    // leaves the call).
    template <class T>
    void registerFunction(T* object, std::string_view name, void (T::*function)(OpalReceivedRequest&),
                          std::string_view functionInfoJson, std::string_view className) {
        addEntry(name, std::make_unique<FunctionMapEntryFunctionoid<T>>(object, function), functionInfoJson,
                 className);
    }
    // An absent name is ignored; a function of the kind is removed for this
    // decoder alone.
    void unregisterFunction(const std::string& name);
    bool hasFunction(const std::string& name) const;

    // Where responses go (the pending-request set).
    void forwardResponsesTo(OpalInterface* handler);
    // Where error responses and forwarded proxy calls leave.
    void setOpalInterface(OpalInterface* sender);

    // Answers a request through the registered function; errors of the
    // function become error responses (or a log line for notifications). A
    // message that is no readable request throws E_malformatted_request and
    // is not answered. The request carries origin to its function.
    void opalHandleRequest(const uint64_t* message, const OpalRequestOrigin* origin = nullptr);
    // Throws OpalInternalError when forwardResponsesTo was not called.
    void opalHandleResponse(const uint64_t* message);
    // Goes on with a request whose handler returned before answering it, once
    // what it waited for has come: body answers it, and its errors are
    // answered as a handler's are.
    void resume(const OpalHeldRequest& held, const std::function<void(OpalReceivedRequest&)>& body);

    // A proxy function's name is at most this long.
    static constexpr size_t kMaxProxyNameBytes = 1024;

    // The handler of every proxy function: forwards the request to its target
    // unchanged but for the addressed instance.
    void callProxiedFunction(OpalReceivedRequest& request);
    // Fills buffer with the request message addressed to targetInstId (word 2
    // and the params' "instId") and returns its first word. The walk over the
    // params never reads past the params Object or the message.
    static const uint64_t* copyRequestForTarget(std::vector<uint64_t>& buffer, const uint64_t* message,
                                                uint64_t targetInstId);

private:
    // A handler of a kind's shared functions: Function of the receiving
    // decoder or of its instance.
    template <class T, void (T::*Function)(OpalReceivedRequest&)>
    class SharedEntry : public FunctionMapEntry {
    public:
        SharedEntry() { shared_ = true; }
        void call(OpalFunctionDecoder& decoder, OpalReceivedRequest& request) override {
            (decoder.handlerObject(static_cast<T*>(nullptr)).*Function)(request);
        }
    };
    OpalFunctionDecoder& handlerObject(OpalFunctionDecoder*) { return *this; }
    OpalInstance& handlerObject(OpalInstance*) { return *instance; }

    // Describes the entry (the description parsed as registerFunction says)
    // and puts it into map under name; a name map holds already throws.
    static void insertEntry(FunctionMap& map, std::string_view name, std::unique_ptr<FunctionMapEntry> entry,
                            std::string_view functionInfoJson, std::string_view className);
    // The non-template body of registerFunction.
    void addEntry(std::string_view name, std::unique_ptr<FunctionMapEntry> entry,
                  std::string_view functionInfoJson, std::string_view className);
    // Removes an entry from the map; deletes it now or, while a call runs
    // through it, when that call returns.
    void retireEntry(FunctionMap::iterator position);
    // The function offered under name, own or the kind's, or null.
    const FunctionMap::value_type* lookUp(std::string_view name) const;
    // The same, the last one found looked at first.
    const FunctionMap::value_type* findFunction(std::string_view name);
    // Whether the kind's function was removed for this decoder.
    bool hidden(const FunctionMap::value_type& function) const;
    // The error response to a failed request, or a log line for a
    // notification.
    void answerFailure(OpalReceivedRequest& request, const OpalErrorException& failure);
    // Throws E_unsupported_argument_name for the first argument the entry's
    // description does not declare ("instId" is always accepted).
    void checkArguments(const FunctionMapEntry& entry, OpalReceivedRequest& request);

    void instance_checkFunctionSupport(OpalReceivedRequest& request);
    void instance_getFunctionInfo(OpalReceivedRequest& request);
    void instance_registerProxyFunction(OpalReceivedRequest& request);
    // Its second half, once the target has described the function.
    void finishProxyRegistration(OpalReceivedRequest& request, const OpalOutgoingRequest& ask,
                                 const std::string& name, uint64_t target);
    void instance_unregisterProxyFunction(OpalReceivedRequest& request);

    const SharedFunctions& kind;
    // The kind's functions removed for this decoder: few, nearly always none.
    std::vector<const FunctionMap::value_type*> hiddenKindFunctions;
    FunctionMap functionMap;  // the own functions; owns the entries
    // Null once its function leaves.
    const FunctionMap::value_type* lastFound = nullptr;
    std::map<std::string, uint64_t> proxyFunctions;  // name -> target instId
    OpalInterface* responseHandler = nullptr;
    OpalInterface* opalInterface = nullptr;
    OpalLogger* logger;
    bool checkUnsupportedArguments = false;
    OpalInstance* instance;
    // Proxy names whose registration waits for the target's description: a
    // nested registration of one of them fails as a second registration does.
    OpalReservedNames proxyNamesWaiting;
    // The proxy functions registered for debuggers in other processes: the
    // connection that registered each and what it takes of that
    // connection's budget, and the names by the instance that registered
    // them. They go when that instance does; the others belong to the
    // process.
    struct ProxyOwner {
        uint64_t connection;
        OpalConnectionBudget::Share share;
    };
    std::map<std::string, ProxyOwner> proxyOwners;
    OpalKeysByOwner<std::string> proxyNamesByInstance;
    bool watchingProxyOwners = false;
    // Takes the share of a proxy function for its owner, and watches for the
    // owner's going; false, with the error answered, when refused.
    bool takeProxyShare(OpalReceivedRequest& request, const std::string& name, size_t bytes,
                        OpalConnectionBudget::Share& share);
    // Answers the request that the name is taken when it is registered or
    // reserved; whether it did.
    bool refuseTakenName(OpalReceivedRequest& request, const std::string& name, bool reserved);
    // Removes the proxy functions that instId registered.
    void forgetProxiesOf(uint64_t instId);
};

// Makes a complete encoded request or notification (an event callback built
// in one piece) the message of request, so that adding params, closing and
// sending work as for one built member by member. A null vector, one shorter
// than six words or one that is no request or notification leaves the record
// empty (a notification without words).
void adoptEncodedRequest(OpalOutgoingRequest& request, const std::vector<uint64_t>* words);

}  // namespace r0main
}  // namespace opal
