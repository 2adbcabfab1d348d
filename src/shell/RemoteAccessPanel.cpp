/*
 * Shows and edits the remote-access settings of the session. Each of the four choices is written
 * into the instrument's ini data, and a level or address choice is also passed at once to
 * RemoteControl::applyAccess, which listens anew. showChoice works out what the boxes show from
 * the stored level, the stored address and the address list read in refresh. It runs in refresh,
 * after each level or address choice and after a refused typed address. The allow-list and the
 * file checkbox are only stored; RemoteControl reads them when a client connects or a file command
 * arrives.
 */
#include "shell/RemoteAccessPanel.h"

#include "core/Dialogs.h"
#include "core/Instrument.h"
#include "remote/AccessChoice.h"
#include "remote/OwnAddresses.h"
#include "shell/RemoteControl.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QSignalBlocker>

namespace z5::shell {

namespace {

// A caption in the user's language.
QString caption(const core::Instrument& in, const char* english, const char* german) {
    return QString::fromStdString(in.texts.pick(english, german));
}

} // namespace

// Delegates with remote::getIPs as the lister, so the list holds the computer's own addresses.
RemoteAccessPanel::RemoteAccessPanel(core::Instrument& instrument, RemoteControl& remote,
                                     core::Dialogs& dialogs, QWidget* parent)
    : RemoteAccessPanel(instrument, remote, dialogs, remote::getIPs, parent) {}

RemoteAccessPanel::RemoteAccessPanel(core::Instrument& instrument, RemoteControl& remote,
                                     core::Dialogs& dialogs, AddressLister listAddresses,
                                     QWidget* parent)
    : QGroupBox(QStringLiteral("Remote access"), parent), m_instrument(instrument),
      m_remote(remote), m_dialogs(dialogs), m_listAddresses(std::move(listAddresses)) {
    setObjectName(QStringLiteral("gbRemoteAccess"));
    auto* form = new QFormLayout(this);

    m_level = new QComboBox(this);
    m_level->setObjectName(QStringLiteral("cbRemoteAccessLEvel"));
    // The item index is the level itself (0 Off, 1 PC only, 2 Network): chooseLevel receives the
    // activated index and stores it unchanged.
    m_level->addItems(
        {QStringLiteral("Off"), QStringLiteral("PC only"), QStringLiteral("Network")});
    // The placeholder shows while no item is current, as when showChoice sets index -1.
    m_level->setPlaceholderText(QString::fromLatin1(remote::kSelectLevel));
    form->addRow(caption(instrument, "Access", "Zugriff"), m_level);

    // An own address picked from the list or typed; a typed one is checked against the list.
    m_address = new QComboBox(this);
    m_address->setObjectName(QStringLiteral("cbRemoteAccessIP"));
    m_address->setEditable(true);
    // NoInsert keeps a typed text out of the list; Return hands it to addressTyped instead.
    m_address->setInsertPolicy(QComboBox::NoInsert);
    m_address->lineEdit()->setPlaceholderText(QString::fromLatin1(remote::kSelectAddress));
    m_addressLabel = new QLabel(caption(instrument, "Address", "Adresse"), this);
    form->addRow(m_addressLabel, m_address);

    m_peers = new QLineEdit(this);
    m_peers->setObjectName(QStringLiteral("edRemoteAllowedPeers"));
    m_peers->setPlaceholderText(caption(instrument, "the address's subnet", "Subnetz der Adresse"));
    m_peers->setToolTip(caption(instrument,
                                "Clients served on the network: addresses or address/prefix "
                                "(192.168.1.0/24), apart by \";\" or \",\". Empty: the "
                                "computers in the chosen address's subnet.",
                                "Im Netz bediente Clients: Adressen oder Adresse/Präfix "
                                "(192.168.1.0/24), getrennt durch \";\" oder \",\". Leer: die "
                                "Rechner im Subnetz der gewählten Adresse."));
    m_peersLabel = new QLabel(caption(instrument, "Allowed clients", "Erlaubte Clients"), this);
    form->addRow(m_peersLabel, m_peers);

    m_fileAnywhere = new QCheckBox(
        caption(instrument, "Remote file access anywhere", "Fernzugriff auf Dateien überall"),
        this);
    m_fileAnywhere->setObjectName(QStringLiteral("cbRemoteFileAnywhere"));
    m_fileAnywhere->setToolTip(
        caption(instrument, "Off: FILESAVE and FILEOPEN only inside the measurement folder.",
                "Aus: FILESAVE und FILEOPEN nur im Messdatenordner."));
    form->addRow(m_fileAnywhere);

    connect(m_level, &QComboBox::activated, this, &RemoteAccessPanel::chooseLevel);
    connect(m_address, &QComboBox::activated, this,
            [this](int item) { chooseAddress(m_address->itemText(item).toStdString()); });
    connect(m_address->lineEdit(), &QLineEdit::returnPressed, this,
            &RemoteAccessPanel::addressTyped);
    // Only stored, not applied to the server: admits reads this setting at each new connection, so
    // the trimmed list counts from the next client on.
    connect(m_peers, &QLineEdit::editingFinished, this, [this] {
        m_instrument.inidata.stRemoteAllowedPeers = m_peers->text().trimmed().toStdString();
    });
    connect(m_fileAnywhere, &QCheckBox::toggled, this,
            [this](bool on) { m_instrument.inidata.boRemoteFileAnywhere = on; });
    refresh();
}

void RemoteAccessPanel::refresh() {
    const core::tinidata& ini = m_instrument.inidata;
    // Without a lister the list is empty, so no stored address can match an item.
    m_addresses = m_listAddresses ? m_listAddresses() : std::vector<std::string>();
    // Clearing and refilling can drop the current item; showChoice below selects again from the
    // stored settings.
    m_address->clear();
    for (const std::string& address : m_addresses) {
        m_address->addItem(QString::fromStdString(address));
    }
    // setText does not emit editingFinished, so the stored text is not written back.
    m_peers->setText(QString::fromStdString(ini.stRemoteAllowedPeers));
    // Blocked until refresh returns, so setting the stored value does not run the toggled handler.
    const QSignalBlocker quiet(m_fileAnywhere);
    m_fileAnywhere->setChecked(ini.boRemoteFileAnywhere);
    showChoice();
}

void RemoteAccessPanel::showChoice() {
    const core::tinidata& ini = m_instrument.inidata;
    const remote::AccessChoiceView view =
        remote::accessChoiceView(ini.iRemoteAccessActiv, ini.stRemoteAccessIP, m_addresses);
    m_level->setCurrentIndex(view.levelItem);
    m_address->setCurrentIndex(view.addressItem);
    // Emptying the edit keeps a typed but unaccepted text from staying in view.
    if (view.addressItem < 0) {
        m_address->setEditText({}); // the prompt shows
    }
    // The address and allowed-client rows hide and show together, as the view's addressShown says.
    for (QWidget* networkOnly :
         {static_cast<QWidget*>(m_addressLabel), static_cast<QWidget*>(m_address),
          static_cast<QWidget*>(m_peersLabel), static_cast<QWidget*>(m_peers)}) {
        networkOnly->setVisible(view.addressShown);
    }
}

void RemoteAccessPanel::chooseLevel(int level) {
    core::tinidata& ini = m_instrument.inidata;
    // The stored address is passed unchanged, so going back to Network reuses the last chosen
    // address.
    ini.iRemoteAccessActiv = level;
    m_remote.applyAccess(level, ini.stRemoteAccessIP);
    showChoice();
}

void RemoteAccessPanel::chooseAddress(const std::string& address) {
    core::tinidata& ini = m_instrument.inidata;
    // The stored level is kept and passed with the new address.
    ini.stRemoteAccessIP = address;
    m_remote.applyAccess(ini.iRemoteAccessActiv, address);
    showChoice();
}

void RemoteAccessPanel::addressTyped() {
    const std::string typed = m_address->currentText().toStdString();
    // Return on an empty edit changes nothing.
    if (typed.empty()) {
        return;
    }
    // The typed text must name one of the listed own addresses; on a match the listed spelling is
    // used from here on.
    const std::optional<std::string> own = remote::ownAddressNamed(typed, m_addresses);
    if (!own) {
        m_dialogs.message(core::MsgDlgType::Error, "IP not found", core::kButtonOk);
        // After the error the box goes back to the stored choice instead of keeping the refused
        // text.
        showChoice();
        return;
    }
    // Selected first: the box then sees nothing new to pick when the edit is finished.
    m_address->setCurrentIndex(m_address->findText(QString::fromStdString(*own)));
    chooseAddress(*own);
}

} // namespace z5::shell
