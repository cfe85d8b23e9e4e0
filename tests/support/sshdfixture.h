// SPDX-FileCopyrightText: 2026 The Quillmarte developers
// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QByteArray>
#include <QString>
#include <QTemporaryDir>

#include <memory>

class QProcess;
class QSettings;

// A real OpenSSH server for the synchronisation tests: /usr/sbin/sshd in the
// foreground, listening on 127.0.0.1 on a free port, run from a temporary
// folder that holds its host key, configuration, log and pid file. Logins are
// by public key only, for the user running the test; the SFTP subsystem is
// sshd's internal one, starting in a folder of the fixture (remoteDirectory)
// rather than the login's home.
//
// The client side lives in the same folder: sshDirectory() stands in for
// ~/.ssh, with the client key pair as id_ed25519 and a known_hosts file the
// test controls. Nothing outside the temporary folder is touched, except that
// as root the privilege-separation directory sshd insists on (/run/sshd) is
// created when missing.
//
// The server is stopped at destruction; so are the connections it serves.
class SshdFixture
{
public:
    SshdFixture();
    ~SshdFixture();
    SshdFixture(const SshdFixture&) = delete;
    SshdFixture& operator=(const SshdFixture&) = delete;

    // Starts on a new free port, with the current host key (made on first use).
    bool start();
    // Stops, makes a new host key of the given type ("ed25519", "ecdsa",
    // "rsa") and starts again on the same port, with or without SFTP.
    bool restart(const QString& hostKeyType, bool withSftp = true);
    // Kills the server and every connection it is serving, at once.
    void stop();
    bool isRunning() const;
    // How each test finds the server: running (started again when a test
    // stopped it), its current host key trusted, the remote folder empty.
    bool ready();

    // What went wrong in the constructor, start() or restart(), with the end of sshd's log.
    QString errorString() const { return m_error; }

    quint16 port() const { return m_port; }
    static QString loginUser();

    QString sshDirectory() const;
    QString knownHostsPath() const;
    QString clientKeyPath() const;
    QString authorizedKeysPath() const;
    QString remoteDirectory() const;
    QString remotePath(const QString& name) const;

    // The current host key's SHA-256 hash as hexadecimal pairs joined by colons.
    QString hostKeyFingerprint() const;
    // Makes known_hosts hold exactly the current host key for 127.0.0.1 and the port.
    bool trustHostKey() const;
    // TCP connections the server has accepted since the fixture was made.
    int connectionCount() const;
    // Points the settings' server, port and user at this server.
    void configure(QSettings* settings, const QString& user = loginUser()) const;

private:
    bool makeKey(const QString& type, const QString& path);
    bool launch(bool withSftp);
    bool fail(const QString& message);
    QString serverPath(const QString& name) const;
    QString hostKeyPath() const;

    QTemporaryDir m_dir;
    std::unique_ptr<QProcess> m_process;
    quint16 m_port = 0;
    QString m_error;
};
