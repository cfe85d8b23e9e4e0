// SPDX-FileCopyrightText: 2026 The Quillmarte developers
// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>

// Where the window serves the browser's proxy: a socket file in the folder
// where the user's own programs meet, only its owner may use it. Empty when
// there is no such folder.
QString browserSocketPath();
