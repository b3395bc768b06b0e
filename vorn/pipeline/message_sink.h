// Where finished datagrams go. The station's channel implements it on the
// platform; tests record what would have been sent.
#pragma once

#include <cstddef>

class MessageSink {
public:
    virtual ~MessageSink() = default;
    // Sends one datagram of `count` bytes. A sink that cannot send ends the
    // process itself; returning means the datagram went out.
    virtual void sendMessage(const char* bytes, std::size_t count) = 0;
};
