/*
 * Turns numbered text lines from a language file into German texts, decides from the environment
 * whether the user's language is German, and installs a Qt translation module. A list file is
 * decoded, split into lines, sorted and parsed into a map from number to text.
 * ControlgetComponentText and LNGTool_ChangeTextMessages look numbers up in that map and fall back
 * to the number or to the English text. The installed translator is owned here and is removed from
 * the application before it is destroyed.
 */
#include "settings/Language.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStringDecoder>
#include <QStringList>
#include <QTranslator>
#include <algorithm>

namespace z5::settings {

namespace {

constexpr int kLowestTextNumber = 101;
// Nine decimal digits stay below the largest int, so the toInt in entryNumber cannot overflow.
constexpr int kMaxNumberDigits = 9;

// The file may be UTF-8 or, as written on Windows, in the ANSI code page (Latin-1 here).
QString decodeLanguageFile(const QByteArray& content) {
    QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    QString text = utf8.decode(content);
    // A stateless decoder reports invalid UTF-8 through hasError instead of carrying a partial
    // sequence over. Any such error makes the whole content read as Latin-1, which accepts every
    // byte.
    if (utf8.hasError()) {
        text = QString::fromLatin1(content);
    }
    // Without this, a byte order mark would stay in front of the first line and keep that line
    // from starting with a digit.
    if (text.startsWith(QChar(0xFEFF))) {
        text.remove(0, 1);
    }
    return text;
}

// The number an entry line begins with: decimal digits without a leading zero, then "_".
std::optional<int> entryNumber(const QString& line) {
    int digits = 0;
    // Only ASCII digits count, because isDigit alone also accepts digits of other scripts, which
    // toInt cannot read.
    while (digits < line.size() && line.at(digits).isDigit() && line.at(digits).unicode() < 128) {
        ++digits;
    }
    // Examples: "123_Text" gives 123 and "0_x" gives 0. Nothing is given for "0123_x", for "123"
    // with no underscore, for "_x", or for a ten-digit number.
    if (digits == 0 || digits > kMaxNumberDigits || digits >= line.size() ||
        line.at(digits) != QLatin1Char('_') || (digits > 1 && line.at(0) == QLatin1Char('0'))) {
        return std::nullopt;
    }
    return line.left(digits).toInt();
}

} // namespace

Language::Language(MessageSink showMessage, QString programFolder)
    : m_showMessage(std::move(showMessage)), m_programFolder(std::move(programFolder)) {
    if (m_programFolder.isEmpty()) {
        m_programFolder = QCoreApplication::applicationDirPath();
    }
}

Language::~Language() {
    // The translator is taken out of the application before the unique_ptr deletes it.
    if (m_module) {
        QCoreApplication::removeTranslator(m_module.get());
    }
}

std::optional<std::map<int, QString>> Language::parseList(const QByteArray& content) {
    QStringList lines = decodeLanguageFile(content).split(QLatin1Char('\n'));
    for (QString& line : lines) {
        // Lines from a file with CRLF line ends lose their carriage return here, before sorting,
        // so no text ends in one.
        if (line.endsWith(QLatin1Char('\r'))) {
            line.chop(1);
        }
    }
    // The list is sorted without regard to case; of two entries for one number the first in
    // that order counts.
    std::stable_sort(lines.begin(), lines.end(), [](const QString& a, const QString& b) {
        return QString::compare(a, b, Qt::CaseInsensitive) < 0;
    });
    std::map<int, QString> entries;
    for (const QString& line : lines) {
        if (const auto number = entryNumber(line)) {
            // The first '_' is the one right after the digits, so later underscores stay in the
            // text. try_emplace ignores a number that is already present: of "120_abc" and
            // "120_ABD", the first sorts earlier and is kept.
            entries.try_emplace(*number, line.mid(line.indexOf(QLatin1Char('_')) + 1));
        }
    }
    return entries;
}

bool Language::LNGTool_Create(const QString& name, bool fullPath) {
    if (name.isEmpty()) {
        return false;
    }
    const QString path = fullPath ? name : QDir(m_programFolder).filePath(name);
    QFile file(path);
    // A directory of that name also counts as missing.
    if (!QFileInfo(path).isFile()) {
        if (m_showMessage) {
            m_showMessage("DE Sprachdatei nicht gefunden: " +
                          QDir::toNativeSeparators(path).toStdString());
        }
        return false;
    }
    if (!file.open(QIODevice::ReadOnly)) {
        return false;
    }
    // m_list is replaced only here, after a successful open. On the earlier returns, a list loaded
    // before stays as it was.
    m_list = parseList(file.readAll());
    return true;
}

QString Language::ControlgetComponentText(int number) const {
    // Numbers up to 100 are not text numbers, so they get the error text whether or not a list is
    // loaded.
    if (number < kLowestTextNumber) {
        return QStringLiteral("Fehler Text Id");
    }
    if (m_list) {
        if (const auto it = m_list->find(number); it != m_list->end()) {
            return it->second;
        }
    }
    return QString::number(number);
}

QString Language::LNGTool_ChangeTextMessages(const QString& english, int number) const {
    if (!m_list) {
        return english;
    }
    const QString translated = ControlgetComponentText(number);
    // Falls back to `english` when the lookup gave back the number itself. A number below 101
    // returns the error text instead, not `english`.
    return translated != QString::number(number) ? translated : english;
}

std::string Language::LNGTool_ChangeTextMessages(const std::string& english, int number) const {
    return LNGTool_ChangeTextMessages(QString::fromStdString(english), number).toStdString();
}

bool Language::isGermanLocaleName(QStringView name) {
    if (!name.startsWith(u"de")) {
        return false;
    }
    // Examples: "de", "de_DE.UTF-8", "de.UTF-8" and "de@euro" are German, while "deu" and "DE_de"
    // are not. The check is case-sensitive.
    return name.size() == 2 || name.at(2) == u'_' || name.at(2) == u'.' || name.at(2) == u'@';
}

bool Language::LngIsGerman() {
    // The first variable that is set decides alone, so LC_ALL="C" together with LANG="de_DE" is
    // not German.
    for (const char* variable : {"LC_ALL", "LC_MESSAGES", "LANG"}) {
        const QString value = qEnvironmentVariable(variable);
        if (!value.isEmpty()) {
            return isGermanLocaleName(value);
        }
    }
    return false;
}

QString Language::Lng_String(const QString& english, const QString& german) {
    return LngIsGerman() ? german : english;
}

std::uintptr_t Language::Set_Lng(int language) {
    constexpr int kEnglishLanguageId = 1033;
    // m_lngHandle takes the result even when it is 0.
    m_lngHandle = LoadNewResourceModule(language != kEnglishLanguageId);
    return m_lngHandle;
}

std::uintptr_t Language::LoadNewResourceModule(bool german) {
    // A module is "<program>_<language>.qm" beside the executable: first the three-letter,
    // then the two-letter language name.
    const QString base = QFileInfo(QCoreApplication::applicationFilePath()).completeBaseName();
    const QStringList names = german ? QStringList{QStringLiteral("deu"), QStringLiteral("de")}
                                     : QStringList{QStringLiteral("eng"), QStringLiteral("en")};
    for (const QString& language : names) {
        auto module = std::make_unique<QTranslator>();
        // The new translator is loaded before the old one is touched. When no name loads, the
        // installed module stays and 0 is returned.
        if (module->load(base + QLatin1Char('_') + language, m_programFolder)) {
            if (m_module) {
                QCoreApplication::removeTranslator(m_module.get());
            }
            m_module = std::move(module);
            // Installing sends a language-change event to every window, which re-reads
            // its translatable texts.
            QCoreApplication::installTranslator(m_module.get());
            // The handle is the translator's address, which stays valid until a later successful
            // load or the destructor replaces the translator.
            return reinterpret_cast<std::uintptr_t>(m_module.get());
        }
    }
    return 0;
}

} // namespace z5::settings
