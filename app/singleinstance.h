// SPDX-FileCopyrightText: 2026 The Quillmarte developers
// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "platform/localsocket.h"

#include <QByteArray>
#include <QObject>
#include <QString>

class QSocketNotifier;

// Keeps the program to one running copy per user. The first start claims a
// local socket (plain system calls: no network library is loaded for it) and
// serves it; a later start finds it, asks the running copy
// to come forward and is told to leave. Nothing here touches a widget: what
// "coming forward" means is up to whoever listens to activationRequested.
class SingleInstance : public QObject
{
    Q_OBJECT

public:
    enum class Claim {
        Serving,     // this process is the one copy and listens for later starts
        AnotherRuns, // a running copy was asked to come forward; this one should leave
        Alone,       // neither could be settled (no usable socket): run without the server
    };

    explicit SingleInstance(QObject* parent = nullptr);
    ~SingleInstance() override;

    Claim claim();

    // Where the socket lives: in $XDG_RUNTIME_DIR when it names a folder
    // private to the user, else in a folder of the user's own in the
    // temporary folder (quillmarte-<user id>), made for the user alone; when
    // that name is taken by anything but such a folder, in "quillmarte" in
    // the user's cache folder. Empty when no private folder can be had. The
    // lock file that guards the claim lies beside it.
    static QString socketPath();
    static QString lockPath();
    // The one message a later start sends.
    static QByteArray activationWord();

signals:
    void activationRequested();

private:
    void takeConnections();
    void listenTo(platform::LocalHandle connection);

    platform::LocalHandle m_listener = platform::invalidLocalHandle;
    QSocketNotifier* m_listenerNotifier = nullptr;
    // The socket file this process made, removed again when it ends.
    std::string m_path;
};
