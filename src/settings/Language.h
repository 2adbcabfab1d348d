#pragma once

#include <QString>
#include <QStringView>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>

class QTranslator;

namespace z5::settings {

// The user-interface language. The interface is English; on a German system a language file
// ("DE.txt": lines "<number>_<text>") maps text numbers to German texts for messages and for
// the captions of controls tagged 101 or more, and built-in pairs pick their German text.
// A Qt translation module beside the executable may also be loaded. Main thread only.
class Language {
public:
    using MessageSink = std::function<void(const std::string&)>;

    // `programFolder`: where a file name without a path is looked for (the executable's
    // folder by default). `showMessage` shows a plain message box.
    explicit Language(MessageSink showMessage = {}, QString programFolder = {});
    ~Language();

    // Loads the language list; false (and no list) when the name is empty or the file is
    // missing or unreadable. A missing file is reported with its full path.
    bool LNGTool_Create(const QString& name, bool fullPath);
    bool hasList() const { return m_list.has_value(); }

    // The list's text of a number: "Fehler Text Id" for 100 or less, the number itself when
    // the list has no entry for it.
    QString ControlgetComponentText(int number) const;
    // The text a message shows: the translation when the list has one, else `english`.
    QString LNGTool_ChangeTextMessages(const QString& english, int number) const;
    std::string LNGTool_ChangeTextMessages(const std::string& english, int number) const;

    // True when the user's message language (LC_ALL, else LC_MESSAGES, else LANG) is German.
    static bool LngIsGerman();
    static bool isGermanLocaleName(QStringView name);
    static QString Lng_String(const QString& english, const QString& german);

    // Loads the translation module of the setting "lng": 1033 English, anything else German.
    // Returns the module handle (0: none found, which is not an error) and keeps it.
    std::uintptr_t Set_Lng(int language);
    std::uintptr_t lng_handle() const { return m_lngHandle; }

private:
    std::uintptr_t LoadNewResourceModule(bool german);
    static std::optional<std::map<int, QString>> parseList(const QByteArray& content);

    MessageSink m_showMessage;
    QString m_programFolder;
    std::optional<std::map<int, QString>> m_list;
    std::unique_ptr<QTranslator> m_module;
    std::uintptr_t m_lngHandle = 0;
};

} // namespace z5::settings
