// SPDX-FileCopyrightText: 2026 The Quillmarte developers
// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>

// How the window counts entries: "1 entry", "2 entries".
QString entryCountText(qsizetype count);
