#pragma once

#include <QGroupBox>
#include <functional>
#include <string>
#include <vector>

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;

namespace z5::core {
class Dialogs;
class Instrument;
} // namespace z5::core

namespace z5::shell {

class RemoteControl;

// The group "Remote access" of the setup: the access level (`cbRemoteAccessLEvel`), the own
// address listened on at level "Network" (`cbRemoteAccessIP`, an own address picked or typed),
// the clients served there (`edRemoteAllowedPeers`) and whether the file commands may leave
// the measurement folder (`cbRemoteFileAnywhere`). A choice is stored in the session's
// settings and the server listens anew at once. The session, the remote control and the
// dialogs are borrowed and outlive it. Main thread.
class RemoteAccessPanel : public QGroupBox {
    Q_OBJECT
public:
    // The computer's own IPv4 addresses, dotted (remote::getIPs; tests give their own).
    using AddressLister = std::function<std::vector<std::string>()>;

    RemoteAccessPanel(core::Instrument& instrument, RemoteControl& remote, core::Dialogs& dialogs,
                      AddressLister listAddresses, QWidget* parent = nullptr);
    // With the computer's own addresses.
    RemoteAccessPanel(core::Instrument& instrument, RemoteControl& remote, core::Dialogs& dialogs,
                      QWidget* parent = nullptr);

    // Lists the own addresses again and shows the stored settings.
    void refresh();

private:
    void chooseLevel(int level);
    void chooseAddress(const std::string& address);
    void addressTyped();
    void showChoice();

    core::Instrument& m_instrument;
    RemoteControl& m_remote;
    core::Dialogs& m_dialogs;
    AddressLister m_listAddresses;
    std::vector<std::string> m_addresses;
    QComboBox* m_level = nullptr;
    QLabel* m_addressLabel = nullptr;
    QComboBox* m_address = nullptr;
    QLabel* m_peersLabel = nullptr;
    QLineEdit* m_peers = nullptr;
    QCheckBox* m_fileAnywhere = nullptr;
};

} // namespace z5::shell
