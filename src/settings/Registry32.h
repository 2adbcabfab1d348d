#pragma once

#include <QHash>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <memory>
#include <optional>

class QSettings;

namespace z5::settings {

// Registry paths of the program family.
inline const QString kFamilyKey = QStringLiteral("Software\\tessaro-engineering\\z5");
inline const QString kProductKey = QStringLiteral("Software\\tessaro-engineering\\z5\\z5A\\2.x");
inline const QString kSiblingKey = QStringLiteral("Software\\tessaro-engineering\\z5\\z5D\\2.x");

enum class ValueKind { Integer, Boolean, Float, String };

// What reading one value found.
enum class ReadStatus { Missing, WrongKind, Present };

template <typename T> struct Stored {
    ReadStatus status = ReadStatus::Missing;
    T value{};
    bool present() const { return status == ReadStatus::Present; }
};

class KeySpellings;

// The settings store: registry keys and typed values kept in one INI-style file. A key path
// below the family key becomes a group of the file ("z5A\2.x\System"); section and value
// names compare without regard to case, and each has one spelling in the file. Values keep
// their kind (integer, boolean, double, text), and a missing value is told apart from a stored
// one. Main thread only.
class Registry32 {
public:
    // `fileName`: the settings file; created on the first write.
    explicit Registry32(const QString& fileName);
    ~Registry32();
    Registry32(const Registry32&) = delete;
    Registry32& operator=(const Registry32&) = delete;

    // Where the settings live: "--settings <file>" on the command line, else the environment
    // variable Z5_SETTINGS, else "tessaro-engineering/z5.ini" in the user's configuration folder.
    static QString resolveFileName(const QStringList& arguments);
    static QString defaultFileName();

    QString fileName() const;

    bool RegistryOpen(const QString& keyPath, bool makeBase);
    bool RegistryClose();

    void RegistryWriteString(const QString& section, const QString& name, const QString& value);
    void RegistryWriteInteger(const QString& section, const QString& name, int value);
    void RegistryWriteBool(const QString& section, const QString& name, bool value);
    void RegistryWriteFloat(const QString& section, const QString& name, double value);

    // The stored value, or `fallback` when it is missing, of another kind, or no base key is
    // set.
    QString RegistryReadString(const QString& section, const QString& name,
                               const QString& fallback);
    int RegistryReadInteger(const QString& section, const QString& name, int fallback);
    bool RegistryReadBool(const QString& section, const QString& name, bool fallback);
    double RegistryReadFloat(const QString& section, const QString& name, double fallback);
    bool RegistryReadValueExists(const QString& section, const QString& name);

    // The same reads, telling a missing value from one of another kind. Integers and booleans
    // read each other (a boolean is 0 or 1); other kinds do not mix.
    Stored<QString> readString(const QString& section, const QString& name);
    Stored<int> readInteger(const QString& section, const QString& name);
    Stored<bool> readBool(const QString& section, const QString& name);
    Stored<double> readFloat(const QString& section, const QString& name);

    // The kind a value is stored with; nothing when it is missing.
    std::optional<ValueKind> storedKind(const QString& section, const QString& name);

    const QString& RegistryKey() const { return m_registryKey; }
    void setRegistryKey(const QString& keyPath) { m_registryKey = keyPath; }
    const QString& MainRegistryKey() const { return m_mainRegistryKey; }
    void setMainRegistryKey(const QString& keyPath) { m_mainRegistryKey = keyPath; }

    // Writes pending changes to the file (atomically); false when that failed.
    bool sync();

private:
    QString settingsKey(const QString& section, const QString& name) const;
    // The stored spelling of a key and of its groups, looked up without regard to case;
    // `remember`: a key about to be written fixes the spelling of what is new in it.
    QString storedKey(const QString& key, bool remember) const;
    Stored<QVariant> readRaw(const QString& section, const QString& name);
    void write(const QString& section, const QString& name, const QVariant& value);

    std::unique_ptr<QSettings> m_settings;
    std::unique_ptr<KeySpellings> m_spellings;
    QString m_registryKey;
    QString m_mainRegistryKey;
};

} // namespace z5::settings
