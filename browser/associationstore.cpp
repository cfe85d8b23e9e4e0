// SPDX-FileCopyrightText: 2026 The Quillmarte developers
// SPDX-License-Identifier: GPL-3.0-or-later
#include "browser/associationstore.h"

#include "sync/vaultsession.h"
#include "vault/database.h"
#include "vault/filereader.h"
#include "vault/secretwipe.h"

#include <QCryptographicHash>
#include <QFileInfo>
#include <QJsonObject>
#include <QRandomGenerator>

namespace {

// These strings are stored in the file. Changing one would make load() pass over the records
// already written under the old text.
const QLatin1String kindKey("browserKind");
const QLatin1String allowKey("allow");
const QLatin1String associationKind("association");
const QLatin1String siteKind("site");
const QLatin1String vaultKind("vault");

// Fills the 32 bytes as eight 32-bit words from the system's generator and returns them as 64 hex
// digits.
QString freshVaultId()
{
    QByteArray bytes(32, Qt::Uninitialized);
    QRandomGenerator::system()->fillRange(reinterpret_cast<quint32*>(bytes.data()), bytes.size() / 4);
    return QString::fromLatin1(bytes.toHex());
}

// Common shape of the file's records: the kind sits among the entry's other members, while title
// and password carry the name and the secret, either of which may be empty.
Entry record(const QString& kind, const QString& title, const QString& password)
{
    Entry entry;
    entry.title = title;
    entry.password = password;
    entry.otherMembers.insert(kindKey, kind);
    return entry;
}

} // namespace

// The store is marked loaded before the file is opened, so isLoaded() is true even after a false
// return. Each failure path sets a fresh ID first, because a later associate() or rememberSite()
// writes the file with whatever ID is held.
bool AssociationStore::load(VaultSession& session, QString* reason)
{
    clear();
    const QString path = filePath(session.dataLocation());
    m_loaded = true;
    if (!QFileInfo::exists(path)) {
        m_vaultId = freshVaultId();
        return write(session, m_associations, m_sites, reason);
    }
    QByteArray bytes;
    const FileReader::Result read = FileReader::read(path, bytes);
    if (!read) {
        m_vaultId = freshVaultId();
        if (reason)
            *reason = read.message;
        return false;
    }
    Database file;
    Database::LoadResult loaded;
    // Two separate results: withPassphrase() tells whether the passphrase could be made available,
    // and `loaded` tells whether the file opened with it.
    if (!session.withPassphrase(
            [&](const char16_t* passphrase) { loaded = file.loadFromFileBytes(bytes, passphrase); })) {
        m_vaultId = freshVaultId();
        if (reason)
            *reason = VaultSession::unprotectFailedText();
        return false;
    }
    if (!loaded) {
        m_vaultId = freshVaultId();
        if (reason)
            *reason = loaded.message;
        return false;
    }
    // Copies of their own: the entry's password is wiped right after.
    const auto own = [](const QString& text) { return QString(text.constData(), text.size()); };
    const EntryStore& entries = file.entries();
    // Records of an unknown kind, or lacking the name or secret they need, are skipped, and the
    // next write leaves them out. If a name occurs twice, the later record wins. A site without
    // its allow member counts as refused.
    for (qsizetype i = 0; i < entries.size(); ++i) {
        Entry entry = entries.entry(i);
        const QString kind = entry.otherMembers.value(kindKey).toString();
        if (kind == associationKind && !entry.title.isEmpty())
            m_associations.insert(entry.title, own(entry.password));
        else if (kind == siteKind && !entry.title.isEmpty())
            m_sites.insert(entry.title, entry.otherMembers.value(allowKey).toBool(false));
        else if (kind == vaultKind && !entry.password.isEmpty())
            m_vaultId = own(entry.password);
        wipeSecret(entry.password);
    }
    // The file opened but held no usable vault record. The new ID is written back together with
    // the associations and sites just read, so the next load finds the same ID.
    if (m_vaultId.isEmpty()) {
        m_vaultId = freshVaultId();
        return write(session, m_associations, m_sites, reason);
    }
    return true;
}

void AssociationStore::clear()
{
    // The keys are overwritten in place first, since clearing the hash only releases its memory.
    for (auto it = m_associations.begin(); it != m_associations.end(); ++it)
        wipeSecret(it.value());
    m_associations.clear();
    m_sites.clear();
    wipeSecret(m_vaultId);
    m_loaded = false;
}

// Hashes the ID's hex text, not the 32 bytes behind it; switching to the bytes would change the
// name the extension knows. Without an ID the result is empty rather than the hash of nothing.
QString AssociationStore::vaultHash() const
{
    if (m_vaultId.isEmpty())
        return {};
    return QString::fromLatin1(
        QCryptographicHash::hash(m_vaultId.toUtf8(), QCryptographicHash::Sha256).toHex());
}

// The lengths must match before the comparison, which reads the same number of bytes from both
// strings. A QChar takes two bytes, so a 44-character key compares 88.
bool AssociationStore::isAssociated(const QString& name, const QString& idKey) const
{
    const auto it = m_associations.constFind(name);
    if (name.isEmpty() || idKey.isEmpty() || it == m_associations.constEnd() || it->size() != idKey.size())
        return false;
    return secretsEqual(it->constData(), idKey.constData(),
                        static_cast<std::size_t>(idKey.size()) * sizeof(QChar));
}

bool AssociationStore::associate(VaultSession& session, const QString& name, const QString& idKey,
                                 QString* reason)
{
    // The change is made to a copy and reaches the member only after the file is written, so
    // memory never runs ahead of the disk.
    QHash<QString, QString> associations = m_associations;
    associations.insert(name, idKey);
    if (!write(session, associations, m_sites, reason))
        return false;
    m_associations = std::move(associations);
    return true;
}

// Callers must tell "no answer" from "refused": the optional itself tests true for a refused site,
// because it then holds false.
std::optional<bool> AssociationStore::siteAllowed(const QString& site) const
{
    const auto it = m_sites.constFind(site);
    if (it == m_sites.constEnd())
        return std::nullopt;
    return *it;
}

bool AssociationStore::rememberSite(VaultSession& session, const QString& site, bool allow, QString* reason)
{
    QHash<QString, bool> sites = m_sites;
    sites.insert(site, allow);
    if (!write(session, m_associations, sites, reason))
        return false;
    m_sites = std::move(sites);
    return true;
}

// Writes the whole file anew from its arguments, so callers can try a changed set before adopting
// it. The ID comes from the member and must be set by then.
bool AssociationStore::write(VaultSession& session, const QHash<QString, QString>& associations,
                             const QHash<QString, bool>& sites, QString* reason)
{
    EntryStore store;
    // This record has no title; load() knows it by its kind and takes the ID from the password.
    store.append(record(vaultKind, QString(), m_vaultId));
    for (auto it = associations.constBegin(); it != associations.constEnd(); ++it)
        store.append(record(associationKind, it.key(), it.value()));
    for (auto it = sites.constBegin(); it != sites.constEnd(); ++it) {
        Entry site = record(siteKind, it.key(), QString());
        site.otherMembers.insert(allowKey, it.value());
        store.append(site);
    }
    Database::SaveResult saved;
    if (!session.withPassphrase([&](const char16_t* passphrase) {
            saved = Database::writeCopy(store, passphrase, filePath(session.dataLocation()));
        })) {
        if (reason)
            *reason = VaultSession::unprotectFailedText();
        return false;
    }
    // Reached when the passphrase was available but writing may still have failed; `reason` is
    // left untouched on success.
    if (!saved && reason)
        *reason = saved.reason;
    return saved.saved;
}
