// SPDX-FileCopyrightText: 2026 The Quillmarte developers
// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>

// The folder where the user's own running programs meet (the window's
// single-instance socket, the browser's proxy): the session's runtime
// folder; without one, a folder of the user's own in the temporary folder;
// should that name be taken, a folder in the user's cache folder, which no
// one else can reach. Empty when none of them is private to the user. With
// `report`, a refused folder that was there is warned of.
QString meetingFolder(bool report);
