/*
 * Keeps registry-style settings in an INI-like text file through QSettings. The file format is
 * registered once, and each value carries its kind as a prefix (dword:, bool:, double: or quoted
 * text), so reads can tell kinds apart. A key is built from the part of the open registry key
 * below the family key, the section and the escaped value name. KeySpellings then maps the key,
 * ignoring case, to the first spelling seen. RegistryOpen with makeBase must come first: without a
 * base key, writes are dropped and reads find nothing. RegistryRead functions turn missing and
 * wrong-kind values into the caller's fallback.
 */
#include "settings/Registry32.h"

#include <QDir>
#include <QIODevice>
#include <QSettings>
#include <QStandardPaths>
#include <QStringDecoder>
#include <charconv>
#include <cmath>

namespace z5::settings {

namespace {

// Value names may hold "/" (for example "P/D"), which QSettings reads as a group separator.
QString escapeName(QString name) {
    // '%' is escaped first and unescaped last, so a name already holding "%2F" is stored as
    // "%252F" and comes back as "%2F", not "/". "P/D" is stored as "P%2FD".
    return name.replace(QLatin1Char('%'), QStringLiteral("%25"))
        .replace(QLatin1Char('/'), QStringLiteral("%2F"))
        .replace(QLatin1Char('\\'), QStringLiteral("%5C"));
}

QString unescapeName(QString name) {
    return name.replace(QStringLiteral("%2F"), QStringLiteral("/"), Qt::CaseInsensitive)
        .replace(QStringLiteral("%5C"), QStringLiteral("\\"), Qt::CaseInsensitive)
        .replace(QStringLiteral("%25"), QStringLiteral("%"));
}

} // namespace

// One spelling per group path and per value key, whatever the case of the names used: the
// first spelling met wins, so a file never holds "System" and "system" side by side.
class KeySpellings {
public:
    // `key`: group path and escaped value name, separated by "/". `remember`: a key not met
    // yet keeps its own spelling for the next ones.
    QString canonical(const QString& key, bool remember) {
        // Value names carry no '/' once escaped, so the last '/' splits group from name. With
        // "z5A/System/LNG" remembered, "z5A/system/lng" returns "z5A/System/LNG".
        const qsizetype slash = key.lastIndexOf(QLatin1Char('/'));
        const QString group = slash < 0 ? QString() : canonicalGroup(key.left(slash), remember);
        const QString spelled =
            group.isEmpty() ? key.mid(slash + 1) : group + QLatin1Char('/') + key.mid(slash + 1);
        const QString lower = spelled.toLower();
        if (const auto it = m_keys.constFind(lower); it != m_keys.constEnd()) {
            return it.value();
        }
        // Reads pass remember false, so looking up an absent key does not fix its spelling for
        // later writes.
        if (remember) {
            m_keys.insert(lower, spelled);
        }
        return spelled;
    }

private:
    // Level by level, so that "z5A/2.x/system" follows a stored "z5A/2.x/System".
    QString canonicalGroup(const QString& group, bool remember) {
        QString spelled;
        for (const QString& part : group.split(QLatin1Char('/'))) {
            spelled = spelled.isEmpty() ? part : spelled + QLatin1Char('/') + part;
            const QString lower = spelled.toLower();
            // A known prefix is replaced by its stored spelling before the next level is appended,
            // so deeper levels are recorded under that spelling.
            if (const auto it = m_groups.constFind(lower); it != m_groups.constEnd()) {
                spelled = it.value();
            } else if (remember) {
                m_groups.insert(lower, spelled);
            }
        }
        return spelled;
    }

    QHash<QString, QString> m_groups; // lower-case group path -> spelling
    QHash<QString, QString> m_keys;   // lower-case key -> spelling
};

namespace {

// Backslash, quote and line-break characters are escaped so a text stays on one line and unquoted
// restores it.
QString quoted(const QString& text) {
    QString result = QStringLiteral("\"");
    for (const QChar c : text) {
        switch (c.unicode()) {
        case '\\':
            result += QStringLiteral("\\\\");
            break;
        case '"':
            result += QStringLiteral("\\\"");
            break;
        case '\n':
            result += QStringLiteral("\\n");
            break;
        case '\r':
            result += QStringLiteral("\\r");
            break;
        case '\t':
            result += QStringLiteral("\\t");
            break;
        default:
            result += c;
        }
    }
    return result + QLatin1Char('"');
}

std::optional<QString> unquoted(const QString& text) {
    // Text without surrounding quotes is not quoted text, and parseValue keeps it raw; two quote
    // characters alone give an empty text.
    if (text.size() < 2 || !text.startsWith(QLatin1Char('"')) || !text.endsWith(QLatin1Char('"'))) {
        return std::nullopt;
    }
    QString result;
    for (qsizetype i = 1; i + 1 < text.size(); ++i) {
        QChar c = text.at(i);
        // The i + 2 bound stops the closing quote from being consumed, so a backslash right before
        // it stays literal. Any other escaped character is kept as is, which restores backslash
        // and quote.
        if (c == QLatin1Char('\\') && i + 2 < text.size()) {
            const QChar next = text.at(++i);
            c = next == QLatin1Char('n')   ? QChar('\n')
                : next == QLatin1Char('r') ? QChar('\r')
                : next == QLatin1Char('t') ? QChar('\t')
                                           : next;
        }
        result += c;
    }
    return result;
}

// std::to_chars without a format writes the shortest text that reads back to the same double; on
// error the text is empty.
QString doubleText(double value) {
    std::array<char, 64> buffer{};
    const auto [end, error] = std::to_chars(buffer.data(), buffer.data() + buffer.size(), value);
    return QString::fromLatin1(buffer.data(), error == std::errc() ? end - buffer.data() : 0);
}

// One stored value: dword:<int>, bool:<0|1>, double:<number>, or a quoted text. A value
// without a kind is taken as text, so a hand-edited file still loads.
QVariant parseValue(const QString& text) {
    // Each prefix is followed by trimmed text, so "dword: 12 " reads as 12. The number must use
    // the whole rest, so "dword:12x" gives an invalid QVariant, which readSettingsFile drops.
    const auto number = [&](qsizetype prefix) { return text.mid(prefix).trimmed().toLatin1(); };
    if (text.startsWith(QStringLiteral("dword:"))) {
        const QByteArray digits = number(6);
        int value = 0;
        const auto [end, error] =
            std::from_chars(digits.data(), digits.data() + digits.size(), value);
        return error == std::errc() && end == digits.data() + digits.size() ? QVariant(value)
                                                                            : QVariant();
    }
    if (text.startsWith(QStringLiteral("bool:"))) {
        const QByteArray digits = number(5);
        return digits == "1" ? QVariant(true) : digits == "0" ? QVariant(false) : QVariant();
    }
    // from_chars also reads "inf" and "nan"; readFloat later reports such values as the wrong
    // kind.
    if (text.startsWith(QStringLiteral("double:"))) {
        const QByteArray digits = number(7);
        double value = 0;
        const auto [end, error] =
            std::from_chars(digits.data(), digits.data() + digits.size(), value);
        return error == std::errc() && end == digits.data() + digits.size() ? QVariant(value)
                                                                            : QVariant();
    }
    if (const auto text_ = unquoted(text)) {
        return *text_;
    }
    return text;
}

QString formatValue(const QVariant& value) {
    // Int and Bool get separate prefixes so storedKind can tell them apart; any other type, such
    // as QString, is written as quoted text.
    switch (value.typeId()) {
    case QMetaType::Int:
        return QStringLiteral("dword:") + QString::number(value.toInt());
    case QMetaType::Bool:
        return QStringLiteral("bool:") + (value.toBool() ? QLatin1Char('1') : QLatin1Char('0'));
    case QMetaType::Double:
        return QStringLiteral("double:") + doubleText(value.toDouble());
    default:
        return quoted(value.toString());
    }
}

// Sections and names that differ only in case are one: their values merge under the first
// spelling in the file; of two values with the same name the later one is taken.
bool readSettingsFile(QIODevice& device, QSettings::SettingsMap& map) {
    // The whole file is decoded as UTF-8 and split on '\n'; trimming also drops the '\r' of CRLF
    // files.
    QStringDecoder utf8(QStringDecoder::Utf8);
    const QString content = utf8.decode(device.readAll());
    KeySpellings spellings;
    QString group;
    for (QString line : content.split(QLatin1Char('\n'))) {
        line = line.trimmed();
        if (line.isEmpty() || line.startsWith(QLatin1Char(';')) ||
            line.startsWith(QLatin1Char('#'))) {
            continue;
        }
        // Backslashes in a section name become '/' so "[a\b]" is the nested group a/b, matching
        // how groupOfKey and settingsKey build keys.
        if (line.startsWith(QLatin1Char('[')) && line.endsWith(QLatin1Char(']'))) {
            group =
                line.mid(1, line.size() - 2).trimmed().replace(QLatin1Char('\\'), QLatin1Char('/'));
            continue;
        }
        const qsizetype equals = line.indexOf(QLatin1Char('='));
        // A line without '=', or one starting with '=', has no name and is skipped.
        if (equals <= 0) {
            continue; // not a value line: ignored
        }
        const QString name = line.left(equals).trimmed();
        const QVariant value = parseValue(line.mid(equals + 1).trimmed());
        if (name.isEmpty() || !value.isValid()) {
            continue;
        }
        const QString key = escapeName(name);
        // The local spellings merge case variants within this read; map.insert replaces an earlier
        // value, so the later duplicate wins.
        map.insert(
            spellings.canonical(group.isEmpty() ? key : group + QLatin1Char('/') + key, true),
            value);
    }
    // Returning true even when lines were skipped means a malformed file does not put QSettings
    // into a format error; bad lines just vanish.
    return true;
}

bool writeSettingsFile(QIODevice& device, const QSettings::SettingsMap& map) {
    QString out = QStringLiteral("; z5Analyzer settings. Values: dword:<integer>, bool:<0|1>, "
                                 "double:<number>, \"text\".\n");
    // The sentinel differs from the empty group, so root values get a header too, written as "[]",
    // which reading turns back into the empty group.
    QString currentGroup = QStringLiteral("\x01"); // no group written yet
    for (auto it = map.constBegin(); it != map.constEnd(); ++it) {
        const qsizetype slash = it.key().lastIndexOf(QLatin1Char('/'));
        const QString group = slash < 0 ? QString() : it.key().left(slash);
        const QString name = unescapeName(it.key().mid(slash + 1));
        // The map is sorted by key; when a subgroup sorts between a group's values, that group
        // gets a second header, which reading merges again.
        if (group != currentGroup) {
            out += QStringLiteral("\n[") +
                   QString(group).replace(QLatin1Char('/'), QLatin1Char('\\')) +
                   QStringLiteral("]\n");
            currentGroup = group;
        }
        out += name + QLatin1Char('=') + formatValue(it.value()) + QLatin1Char('\n');
    }
    const QByteArray bytes = out.toUtf8();
    // A short write returns false, which leaves QSettings with an error status and makes
    // Registry32::sync report false.
    return device.write(bytes) == bytes.size();
}

QSettings::Format settingsFormat() {
    // Registered once per process through the local static; every Registry32 opens its file with
    // this same format.
    static const QSettings::Format format =
        QSettings::registerFormat(QStringLiteral("ini"), readSettingsFile, writeSettingsFile);
    return format;
}

// The file group of a registry key path: below the family key, the rest of the path.
QString groupOfKey(const QString& keyPath) {
    // Paths under the family key keep only the rest, and the family key itself gives the root
    // group; any other path is kept whole. The prefix match ignores case.
    QString group = keyPath;
    const QString familyPrefix = kFamilyKey + QLatin1Char('\\');
    if (group.startsWith(familyPrefix, Qt::CaseInsensitive)) {
        group = group.mid(familyPrefix.size());
    } else if (group.compare(kFamilyKey, Qt::CaseInsensitive) == 0) {
        group.clear();
    }
    return group.replace(QLatin1Char('\\'), QLatin1Char('/'));
}

} // namespace

Registry32::Registry32(const QString& fileName)
    : m_settings(std::make_unique<QSettings>(fileName, settingsFormat())),
      m_spellings(std::make_unique<KeySpellings>()) {
    // QSettings compares keys case-sensitively here; the registry does not.
    for (const QString& key : m_settings->allKeys()) {
        // Seeding with the file's keys makes writes reuse the file's spelling instead of adding a
        // case variant.
        m_spellings->canonical(key, true);
    }
}

QString Registry32::storedKey(const QString& key, bool remember) const {
    return m_spellings->canonical(key, remember);
}

Registry32::~Registry32() {
    // Pending setValue calls reach the file here at the latest.
    m_settings->sync();
}

QString Registry32::defaultFileName() {
    return QDir(QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation))
        .filePath(QStringLiteral("tessaro-engineering/z5.ini"));
}

QString Registry32::resolveFileName(const QStringList& arguments) {
    // "--settings" followed by a value wins over "--settings=", which wins over Z5_SETTINGS, which
    // wins over the default file. A trailing "--settings" without a value falls through.
    const qsizetype option = arguments.indexOf(QStringLiteral("--settings"));
    if (option >= 0 && option + 1 < arguments.size()) {
        return arguments.at(option + 1);
    }
    for (const QString& argument : arguments) {
        if (argument.startsWith(QStringLiteral("--settings="))) {
            return argument.mid(11);
        }
    }
    const QString fromEnvironment = qEnvironmentVariable("Z5_SETTINGS");
    return fromEnvironment.isEmpty() ? defaultFileName() : fromEnvironment;
}

QString Registry32::fileName() const {
    return m_settings->fileName();
}

bool Registry32::RegistryOpen(const QString& keyPath, bool makeBase) {
    if (makeBase) {
        // Without makeBase the base key stays as it was; the result only says whether QSettings
        // could access the file.
        m_registryKey = keyPath;
    }
    return m_settings->status() != QSettings::AccessError;
}

bool Registry32::RegistryClose() {
    return true;
}

bool Registry32::sync() {
    m_settings->sync();
    return m_settings->status() == QSettings::NoError;
}

QString Registry32::settingsKey(const QString& section, const QString& name) const {
    // With base key part "2.x" below the family key, section "System" and name "P/D", the key is
    // "2.x/System/P%2FD".
    QString group = groupOfKey(m_registryKey);
    if (!section.isEmpty()) {
        group += (group.isEmpty() ? QString() : QStringLiteral("/")) +
                 QString(section).replace(QLatin1Char('\\'), QLatin1Char('/'));
    }
    return group.isEmpty() ? escapeName(name) : group + QLatin1Char('/') + escapeName(name);
}

void Registry32::write(const QString& section, const QString& name, const QVariant& value) {
    if (m_registryKey.isEmpty()) {
        return;
    }
    // Writes remember the spelling, so the first write of a new key fixes it for later reads and
    // writes.
    m_settings->setValue(storedKey(settingsKey(section, name), true), value);
}

void Registry32::RegistryWriteString(const QString& section, const QString& name,
                                     const QString& value) {
    write(section, name, value);
}
void Registry32::RegistryWriteInteger(const QString& section, const QString& name, int value) {
    write(section, name, value);
}
void Registry32::RegistryWriteBool(const QString& section, const QString& name, bool value) {
    write(section, name, value);
}
void Registry32::RegistryWriteFloat(const QString& section, const QString& name, double value) {
    write(section, name, value);
}

Stored<QVariant> Registry32::readRaw(const QString& section, const QString& name) {
    if (m_registryKey.isEmpty()) {
        return {};
    }
    const QVariant value = m_settings->value(storedKey(settingsKey(section, name), false));
    if (!value.isValid()) {
        return {};
    }
    return {ReadStatus::Present, value};
}

Stored<QString> Registry32::readString(const QString& section, const QString& name) {
    const auto raw = readRaw(section, name);
    if (!raw.present()) {
        return {};
    }
    // Only quoted or raw text counts; dword, bool and double values are the wrong kind here.
    if (raw.value.typeId() != QMetaType::QString) {
        return {ReadStatus::WrongKind, {}};
    }
    return {ReadStatus::Present, raw.value.toString()};
}

Stored<int> Registry32::readInteger(const QString& section, const QString& name) {
    const auto raw = readRaw(section, name);
    if (!raw.present()) {
        return {};
    }
    // A bool value reads as 0 or 1; a double is the wrong kind, not truncated.
    if (raw.value.typeId() != QMetaType::Int && raw.value.typeId() != QMetaType::Bool) {
        return {ReadStatus::WrongKind, 0};
    }
    return {ReadStatus::Present, raw.value.toInt()};
}

Stored<bool> Registry32::readBool(const QString& section, const QString& name) {
    // Built on readInteger, so dword:5 reads as true, and a wrong-kind status passes through with
    // false.
    const auto integer = readInteger(section, name);
    return {integer.status, integer.value != 0};
}

Stored<double> Registry32::readFloat(const QString& section, const QString& name) {
    const auto raw = readRaw(section, name);
    if (!raw.present()) {
        return {};
    }
    // Only double values count, and non-finite ones are the wrong kind: dword:3 is not read as
    // 3.0.
    if (raw.value.typeId() != QMetaType::Double || !std::isfinite(raw.value.toDouble())) {
        return {ReadStatus::WrongKind, 0.0};
    }
    return {ReadStatus::Present, raw.value.toDouble()};
}

QString Registry32::RegistryReadString(const QString& section, const QString& name,
                                       const QString& fallback) {
    const auto stored = readString(section, name);
    return stored.present() ? stored.value : fallback;
}

int Registry32::RegistryReadInteger(const QString& section, const QString& name, int fallback) {
    const auto stored = readInteger(section, name);
    return stored.present() ? stored.value : fallback;
}

bool Registry32::RegistryReadBool(const QString& section, const QString& name, bool fallback) {
    const auto stored = readBool(section, name);
    return stored.present() ? stored.value : fallback;
}

double Registry32::RegistryReadFloat(const QString& section, const QString& name, double fallback) {
    const auto stored = readFloat(section, name);
    return stored.present() ? stored.value : fallback;
}

std::optional<ValueKind> Registry32::storedKind(const QString& section, const QString& name) {
    const auto raw = readRaw(section, name);
    if (!raw.present()) {
        return std::nullopt;
    }
    switch (raw.value.typeId()) {
    case QMetaType::Int:
        return ValueKind::Integer;
    case QMetaType::Bool:
        return ValueKind::Boolean;
    case QMetaType::Double:
        return ValueKind::Float;
    default:
        return ValueKind::String;
    }
}

bool Registry32::RegistryReadValueExists(const QString& section, const QString& name) {
    // Any kind counts, even one the typed reads would reject.
    return readRaw(section, name).present();
}

} // namespace z5::settings
