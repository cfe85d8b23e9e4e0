// SPDX-FileCopyrightText: 2026 The Quillmarte developers
// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>

class QSettings;

// Data locations: folders that hold a vault file, written as a path that
// ends in "/" and compared as typed, never normalised.
namespace DataLocation {

// The documents folder + "/Quillmarte/".
QString defaultLocation();

// The stored "DatafileLocation", else the default.
QString current(const QSettings& settings);

} // namespace DataLocation

// Creates a data folder together with every missing parent. Each folder made
// here is readable by its owner only; folders that already exist keep their
// permissions. True when the folder exists afterwards.
bool makeDataFolder(const QString& path);
