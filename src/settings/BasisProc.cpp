/*
 * Keeps a product's program folder in the registry store, and finds the folder where the program
 * writes its own files. The anonymous helper makes the product's key the store's base, runs one
 * read or write, and then puts the earlier base back. Because of this, Set_PRGPath and Get_PRGPath
 * leave the store pointing where it was. Check_Suite does not restore the base: it leaves the
 * product key set as the base and the family key as the main key.
 */
#include "settings/BasisProc.h"

#include "settings/Registry32.h"

#include <QDir>
#include <QStandardPaths>

namespace z5::settings {

namespace {

QString productKey(int product) {
    // Any product number other than kSiblingProduct maps to this program's key, including numbers
    // outside the family.
    return product == kSiblingProduct ? kSiblingKey : kProductKey;
}

// Runs `work` with the product key as base and puts the previous base back.
template <typename Work> auto withProductKey(Registry32& registry, int product, Work work) {
    const QString previous = registry.RegistryKey();
    registry.RegistryOpen(productKey(product), true);
    auto restore = [&] { registry.setRegistryKey(previous); };
    // The branch is chosen at compile time because a work that returns void cannot be stored in a
    // variable. In that case the restore simply follows the call.
    if constexpr (std::is_void_v<decltype(work())>) {
        work();
        restore();
    } else {
        auto result = work();
        restore();
        return result;
    }
}

} // namespace

bool Check_Suite(Registry32& registry, int product) {
    const bool opened = registry.RegistryOpen(kFamilyKey, false);
    registry.setRegistryKey(productKey(product));
    registry.setMainRegistryKey(kFamilyKey);
    registry.RegistryClose();
    return opened;
}

void Set_PRGPath(Registry32& registry, int product, const QString& programFolder) {
    // Separators are made native before the check, so the check compares against the native
    // separator. On Windows "C:/z5" becomes "C:\z5\", and a folder that already ends in a
    // separator stays as it is.
    QString folder = QDir::toNativeSeparators(programFolder);
    if (!folder.endsWith(QDir::separator())) {
        folder += QDir::separator();
    }
    withProductKey(registry, product, [&] {
        registry.RegistryWriteString(QString(), QStringLiteral("path"), folder);
    });
}

QString Get_PRGPath(Registry32& registry, int product) {
    return withProductKey(registry, product, [&] {
        return registry.RegistryReadString(QString(), QStringLiteral("path"), QString());
    });
}

QString programFolder(const QStringList& arguments) {
    QString folder;
    const qsizetype option = arguments.indexOf(QStringLiteral("--program-dir"));
    if (option >= 0 && option + 1 < arguments.size()) {
        folder = arguments.at(option + 1);
    } else if (const QString fromEnvironment = qEnvironmentVariable("Z5_PROGRAM_DIR");
               !fromEnvironment.isEmpty()) {
        folder = fromEnvironment;
    } else {
        folder = QDir(QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation))
                     .filePath(QStringLiteral("tessaro-engineering/z5Analyzer"));
    }
    // mkpath succeeds when the folder already exists, so every call can ask for it.
    QDir().mkpath(folder);
    return folder;
}

} // namespace z5::settings
