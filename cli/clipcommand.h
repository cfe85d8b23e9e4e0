// SPDX-FileCopyrightText: 2026 The Quillmarte developers
// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QCommandLineOption>
#include <QList>

namespace cli {

struct Invocation;

// `clip`: copies a value of an entry to the desktop's clipboard and empties
// it again after a while.
QList<QCommandLineOption> clipOptions();
int runClip(const Invocation& invocation);

} // namespace cli
