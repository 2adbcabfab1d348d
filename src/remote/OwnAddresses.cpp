/*
 * Reads the computer's IPv4 addresses and their prefix lengths from Qt's list of network
 * interfaces; each call asks for the interfaces again, so results follow the system's current
 * state.
 */
#include "remote/OwnAddresses.h"

#include <QHostAddress>
#include <QNetworkInterface>
#include <algorithm>

namespace z5::remote {

namespace {

// An interface counts only when it is flagged both up and running; one that is up but not running
// offers no addresses.
bool isUp(const QNetworkInterface& interface) {
    const QNetworkInterface::InterfaceFlags flags = interface.flags();
    return flags.testFlag(QNetworkInterface::IsUp) && flags.testFlag(QNetworkInterface::IsRunning);
}

} // namespace

std::vector<std::string> getIPs() {
    std::vector<std::string> network;
    std::vector<std::string> loopback;
    for (const QNetworkInterface& interface : QNetworkInterface::allInterfaces()) {
        if (!isUp(interface)) {
            continue;
        }
        for (const QNetworkAddressEntry& entry : interface.addressEntries()) {
            const QHostAddress ip = entry.ip();
            if (ip.protocol() != QAbstractSocket::IPv4Protocol) {
                continue;
            }
            // Loopback and other addresses go to separate lists, each without repeats, so loopback
            // can serve as the fallback on return.
            std::vector<std::string>& list = ip.isLoopback() ? loopback : network;
            const std::string text = ip.toString().toStdString();
            if (std::find(list.begin(), list.end(), text) == list.end()) {
                list.push_back(text);
            }
        }
    }
    return network.empty() ? loopback : network;
}

std::optional<int> prefixLengthOf(const std::string& address) {
    const QHostAddress wanted(QString::fromStdString(address));
    if (wanted.isNull()) {
        return std::nullopt;
    }
    // Unlike getIPs, every interface is searched, up or not, and the first entry with a prefix
    // length of zero or more wins.
    for (const QNetworkInterface& interface : QNetworkInterface::allInterfaces()) {
        for (const QNetworkAddressEntry& entry : interface.addressEntries()) {
            if (entry.ip() == wanted && entry.prefixLength() >= 0) {
                return entry.prefixLength();
            }
        }
    }
    return std::nullopt;
}

} // namespace z5::remote
