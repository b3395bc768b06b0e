// vorn-listen: a reader of the station's datagrams for operators and tests.
// It creates the local socket (or listens on the UDP address with --udp)
// and prints each datagram as one line: the raw text, then its fields.
//
//   vorn-listen [--udp] [--count N]
#include <signal.h>

#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "broadcast_message.h"
#include "channel_names.h"
#include "datagram_receiver.h"

namespace {
volatile sig_atomic_t stopRequested = 0;

void requestStop(int) { stopRequested = 1; }

const char* const usage = "usage: vorn-listen [--udp] [--count N]";

[[noreturn]] void fail(const std::string& line)
{
    std::fprintf(stderr, "vorn-listen: %s\n", line.c_str());
    std::exit(1);
}

bool parseCount(const char* text, long& count)
{
    if (!text || !*text || std::strspn(text, "0123456789") != std::strlen(text) ||
        std::strlen(text) > 9)
        return false;
    count = std::strtol(text, nullptr, 10);
    return count >= 1;
}

// The datagram's bytes up to its terminating zero, with anything that is
// not printable written as \xNN so that every datagram stays on one line.
std::string rawText(const std::string& datagram)
{
    std::string text;
    std::size_t end = datagram.size();
    if (end > 0 && datagram[end - 1] == '\0')
        --end;
    for (std::size_t i = 0; i < end; ++i) {
        const unsigned char c = static_cast<unsigned char>(datagram[i]);
        if (c >= 0x20 && c < 0x7f && c != '\\') {
            text.push_back(static_cast<char>(c));
        } else {
            char escaped[8];
            std::snprintf(escaped, sizeof escaped, "\\x%02x", c);
            text += escaped;
        }
    }
    return text;
}

std::string describe(const std::string& datagram)
{
    TrackingMessage m;
    std::string problem;
    std::string line = rawText(datagram) + " -> ";
    if (!parseTrackingMessage(datagram.data(), datagram.size(), m, problem))
        return line + "malformed (" + std::to_string(datagram.size()) + " bytes): " + problem;
    return line + "sequence=" + std::to_string(m.sequence) + " yaw=" + formatMessageFloat(m.yaw) +
           " pitch=" + formatMessageFloat(m.pitch) + " emotion=" + std::to_string(m.emotion) +
           " intensity=" + formatMessageFloat(m.intensity) + " mode=" + std::to_string(m.mode);
}
}  // namespace

int main(int argc, char** argv)
{
    bool udp = false;
    long count = 0;  // 0: until stopped
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg == "--udp")
            udp = true;
        else if (arg == "--count") {
            if (i + 1 >= argc || !parseCount(argv[i + 1], count))
                fail(std::string("--count needs a whole number from 1 up, got \"") +
                     (i + 1 < argc ? argv[i + 1] : "") + "\" (" + usage + ")");
            ++i;
        } else {
            fail("unknown option \"" + arg + "\" (" + usage + ")");
        }
    }

    struct sigaction action;
    std::memset(&action, 0, sizeof action);
    action.sa_handler = requestStop;
    sigaction(SIGINT, &action, nullptr);
    sigaction(SIGTERM, &action, nullptr);

    DatagramReceiver receiver;
    std::string problem;
    if (udp) {
        sockaddr_in address;
        std::string text;
        if (!broadcastAddress(address, text, problem))
            fail(problem);
        // A loopback address is listened on as it is; for a LAN broadcast
        // address the reader has to listen on every interface.
        if ((ntohl(address.sin_addr.s_addr) >> 24) != 127)
            address.sin_addr.s_addr = htonl(INADDR_ANY);
        if (!receiver.bindUdp(address, problem))
            fail(problem);
        std::printf("listening on udp %s\n", formatHostPort(receiver.boundAddress()).c_str());
    } else {
        if (!ensureMailslotDirectory(mailslotDirectory(), problem))
            fail(problem);
        const std::string path = localMailslotPath();
        if (!receiver.bindLocal(path, problem))
            fail(problem);
        std::printf("listening on %s\n", path.c_str());
    }
    std::fflush(stdout);

    long received = 0;
    while (!stopRequested && (count == 0 || received < count)) {
        std::string datagram;
        // A bounded wait, so that a stop request is seen promptly.
        const DatagramReceiver::Receive r = receiver.receive(datagram, 200);
        if (r == DatagramReceiver::Receive::failed) {
            receiver.close();
            fail(std::string("receive failed: ") + std::strerror(receiver.lastError()));
        }
        if (r != DatagramReceiver::Receive::datagram)
            continue;
        ++received;
        std::printf("%s\n", describe(datagram).c_str());
        std::fflush(stdout);
    }
    receiver.close();
    return 0;
}
