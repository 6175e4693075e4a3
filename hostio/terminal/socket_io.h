// One terminal's TCP side: finds a free port from a start port, listens on
// it, accepts one client at a time and, on the terminal's listener thread,
// moves bytes between that client and two rings: the receive ring (client to
// guest) and the transmit ring (guest to client). The simulation thread only
// touches the rings and the atomic state below.
//
// Every descriptor made here is close-on-exec, waits use poll (descriptors
// may lie above 1024) and sends never raise SIGPIPE.
#pragma once

#include <netinet/in.h>

#include <atomic>
#include <cstdint>
#include <string>

#include "hostio/terminal/ring_buffer.h"
#include "hostio/terminal/transmit_ring.h"

class SocketIO {
public:
    // What a terminal learns of its connection and how it may filter data.
    class EventHandler {
    public:
        virtual ~EventHandler() = default;
        virtual void onConnect(int clientSocket);
        virtual void onDisconnect();
        // Answers how many of the `length` received bytes to keep.
        virtual uint32_t onReceive(uint8_t* buffer, uint32_t length);
        // Answers how many of the `length` queued bytes to send.
        virtual uint32_t onTransmit(uint8_t* buffer, uint32_t length);
    };

    // Results of openListener.
    enum ListenResult : int { kListening = 0, kPortBusy = 1, kNoSocket = 2 };

    // Candidates of one port search.
    static constexpr uint32_t kPortCandidates = 1000;
    // Most bytes moved in each direction per poll cycle.
    static constexpr uint32_t kChunkBytes = 4096;

    // `name` starts the messages; both rings have `ringSize` bytes.
    SocketIO(std::string name, uint32_t ringSize);
    SocketIO(const SocketIO&) = delete;
    SocketIO& operator=(const SocketIO&) = delete;
    // Closes what is still open; the listener thread must have ended.
    ~SocketIO();

    // Null gives back the built-in handler, which does nothing.
    void setEventHandler(EventHandler* handler);
    void setStartPort(uint16_t port) { startPort_ = port; }
    void setQuiet(bool quiet) { quiet_ = quiet; }
    // The IPv4 address to listen on (network byte order); 127.0.0.1 by default.
    void setListenAddress(in_addr address) { listenAddress_ = address; }

    // The port bound, as the system reported it; 0 before.
    int getPort() const { return port_; }
    bool isConnected() const { return client_ >= 0; }
    // Ends run() from any thread, waking its waits at once.
    void stop();
    bool stopping() const { return stop_; }
    // Waits up to `milliseconds` for `descriptor` to be readable, or until
    // stop; answers whether it is readable.
    bool waitReadable(int descriptor, int milliseconds);

    RingBuffer& receiveRing() { return receive_; }
    TransmitRing& transmitRing() { return transmit_; }

    // The listener thread's body: runs until stop.
    void run();

    // One listening socket on `port` (its low 16 bits; 0 lets the system choose).
    ListenResult openListener(uint32_t port);
    // Tries the start port and the next 999 ports; answers the first result
    // other than kPortBusy, or kPortBusy.
    ListenResult findPort();
    // Waits up to a second (not at all once stopping) for a client and
    // accepts it.
    void acceptWait();
    // One exchange with the connected client.
    void poll();
    // Ends the connection with the client, if any.
    void disconnect();
    // Shuts the listener down and ends the connection.
    void closeAll();

private:
    // Waits a second, or until stop, before a new search.
    void pauseBeforeSearch();
    // Prints the listening message for `port` and, for an address beyond loopback, the
    // exposure warning.
    void announce(uint16_t port) const;
    void receiveFromClient(int client);
    void sendToClient(int client);
    EventHandler& handler() { return *handler_.load(); }

    const std::string name_;
    EventHandler defaultHandler_;
    std::atomic<EventHandler*> handler_{&defaultHandler_};
    in_addr listenAddress_;
    int listener_ = -1;
    std::atomic<int> port_{0};
    uint16_t startPort_ = 0;
    std::atomic<bool> stop_{false};
    // Readable from stop on: wakes the listener thread's waits.
    const int wake_;
    std::atomic<int> client_{-1};
    std::atomic<bool> quiet_{false};
    RingBuffer receive_;
    TransmitRing transmit_;
};
