// SPDX-FileCopyrightText: 2026 The Quillmarte developers
// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QCommandLineOption>
#include <QList>
#include <QString>
#include <QStringList>

class QCommandLineParser;
class QSettings;
struct Entry;

namespace cli {

// What a command gets: its parsed options and arguments, the settings store
// and the data location chosen for this run.
struct Command;

struct Invocation
{
    const Command& command;
    const QCommandLineParser& parser;
    QStringList arguments;
    QSettings& settings;
    QString dataLocation;
};

struct Command
{
    QString name;
    QString argumentSyntax; // as shown in the usage line, e.g. "TITLE|ID"
    QString summary;
    QList<QCommandLineOption> options;
    int minimumArguments;
    int maximumArguments;
    int (*run)(const Invocation& invocation);
};

const QList<Command>& commands();
const Command* findCommand(const QString& name);

// "Usage: ..." for a command, or for the program when command is null.
QString usageLine(const Command* command);
// Reports a wrong call with the usage line; returns the usage exit status.
int usageError(const QString& reason, const Command* command);

// Opens the vault and gives a copy of the entry the first argument names by
// title or ID; otherwise the status, with the reason reported. The caller
// wipes the copy's secrets.
int openNamedEntry(const Invocation& invocation, Entry& entry);

} // namespace cli
