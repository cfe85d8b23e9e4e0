#pragma once

#include <QString>

// Creates a data folder together with every missing parent. Each folder made
// here is readable by its owner only; folders that already exist keep their
// permissions. True when the folder exists afterwards.
bool makeDataFolder(const QString& path);
