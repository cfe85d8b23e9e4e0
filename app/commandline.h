// SPDX-FileCopyrightText: 2026 The Quillmarte developers
// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QStringList>

#include <optional>

// The program's own options, --help and --version. They are answered from the
// raw arguments before the application object exists, so that they need no
// display and never reach a running copy of the program. Qt's own options
// (-platform, -style, ...) go on to the application object, which takes them
// out of the arguments; whatever is left after that is refused.
namespace CommandLine {

// When the arguments ask for the help or the version, prints it on standard
// output and gives the exit status; otherwise gives nothing.
std::optional<int> answerBeforeStart(int argc, char** argv);

// The arguments the application object left: an option other than the two
// above, or any further argument, is reported on standard error and gives
// exit status 1; otherwise gives nothing.
std::optional<int> refuseUnknown(const QStringList& arguments);

} // namespace CommandLine
