#pragma once

#include <QString>

namespace z5::settings {

class Registry32;

// Products of the family: 1 this program, 2 its sibling.
inline constexpr int kThisProduct = 1;
inline constexpr int kSiblingProduct = 2;

// Makes the product key of `product` the store's base key; true on success.
bool Check_Suite(Registry32& registry, int product);
// Writes the program folder (with a trailing separator) as "path" into the product key.
void Set_PRGPath(Registry32& registry, int product, const QString& programFolder);
// The "path" stored in the product key ("" when none).
QString Get_PRGPath(Registry32& registry, int product);

// The program's own folder for files it writes (correction files, lists): "--program-dir
// <folder>", else Z5_PROGRAM_DIR, else the user's data folder of the program. Created on
// first use.
QString programFolder(const QStringList& arguments);

} // namespace z5::settings
