// SPDX-FileCopyrightText: 2026 The Quillmarte developers
// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "vault/database.h"

#include <QHash>
#include <QString>

#include <optional>

class VaultSession;

// What the browser's connections leave with the vault: the name of each
// associated extension with its identity key, the sites the user answered
// for once and for all, and the random ID that names the vault to the
// extension. Kept beside the vault in browserFileName(), encrypted under the
// master passphrase like the vault itself; in memory only while the vault is
// unlocked.
class AssociationStore
{
public:
    static QString fileName() { return Database::browserFileName(); }
    static QString filePath(const QString& dataLocation) { return dataLocation + fileName(); }

    ~AssociationStore() { clear(); }

    bool isLoaded() const { return m_loaded; }
    // Reads the file beside the session's vault; a vault without one gets a
    // fresh ID, written at once. false, with the reason, when the file was
    // there and did not open, or the new one could not be written: the store
    // is then loaded empty (with a fresh ID) and the next change replaces the
    // file.
    bool load(VaultSession& session, QString* reason = nullptr);
    // Forgets everything, wiped.
    void clear();

    // The name the extension keeps the vault's keys under: SHA-256 of the
    // vault's random ID, in hex.
    QString vaultHash() const;

    bool isAssociated(const QString& name, const QString& idKey) const;
    bool hasName(const QString& name) const { return m_associations.contains(name); }
    // Adds or replaces an association and writes the file; false, with
    // nothing changed, when the file could not be written.
    bool associate(VaultSession& session, const QString& name, const QString& idKey,
                   QString* reason = nullptr);

    // The user's lasting answer for a site; nothing when there is none.
    std::optional<bool> siteAllowed(const QString& site) const;
    bool rememberSite(VaultSession& session, const QString& site, bool allow, QString* reason = nullptr);

private:
    bool write(VaultSession& session, const QHash<QString, QString>& associations,
               const QHash<QString, bool>& sites, QString* reason);

    bool m_loaded = false;
    QString m_vaultId;
    QHash<QString, QString> m_associations; // name -> identity key, base64
    QHash<QString, bool> m_sites;
};
