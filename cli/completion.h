// SPDX-FileCopyrightText: 2026 The Quillmarte developers
// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QCommandLineOption>
#include <QList>
#include <QStringList>

#include <optional>

namespace cli {

// The shells' completion scripts ask the program what it takes, so that they
// follow the command table as it grows:
//   quillmarte-cli --complete-commands             the command names
//   quillmarte-cli --complete-options              the options before a command
//   quillmarte-cli COMMAND --complete-options      the command's options
//   quillmarte-cli COMMAND --complete-arguments    the words of its argument syntax
//   quillmarte-cli COMMAND --complete-values NAME  the values an option takes, when fixed
// One name a line; an option that takes a value is followed by a tab and the
// value's name. None of them reads a vault, a passphrase or the settings, and
// --help does not show them. Gives the exit status when the arguments are
// such a question, nothing otherwise.
std::optional<int> answerCompletion(const QStringList& arguments,
                                    const QList<QCommandLineOption>& globalOptions,
                                    const QList<QCommandLineOption>& commandOptions);

} // namespace cli
