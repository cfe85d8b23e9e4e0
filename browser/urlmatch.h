// SPDX-FileCopyrightText: 2026 The Quillmarte developers
// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "vault/entrystore.h"

#include <QHash>
#include <QList>
#include <QString>

#include <vector>

// Which entries a page's logins are: an entry's URL names the same scheme,
// host and port as the page, or the same scheme and port and a host the
// page's host lies under, provided the entry's host is a site of its own
// with no subdomain ("example.com" serves "login.example.com", but
// "a.example.com" does not serve "b.example.com").
namespace UrlMatch {

// The scheme, host and port a URL names, "https://example.com:443"; empty
// when it names no host. A URL without a scheme is taken as https.
QString siteOf(const QString& url);

// Whether the host is a site of its own: the last two labels of the name, or
// three under a country's common second level ("example.co.uk").
bool hasNoSubdomain(const QString& host);

// An IPv6 address (as QUrl gives it, without brackets) or a dotted IPv4 one.
bool isAddress(const QString& host);

bool matches(const QString& entryUrl, const QString& pageUrl);

} // namespace UrlMatch

// The entries of a store by the site of their URL, so that a page's logins
// are found without a walk over every entry. Follows the store: refresh()
// rebuilds it only when the store holds other records than it was built
// from.
class LoginIndex
{
public:
    void refresh(const EntryStore& store);
    // Where the page's logins stand in the store refresh() was given last,
    // in store order.
    QList<qsizetype> matches(const QString& pageUrl) const;
    // Lets go of the records it holds (at lock, so that they are wiped).
    void clear();

private:
    bool sameRecords(const EntryStore& store) const;

    std::vector<EntryRecordPointer> m_records;
    QHash<QString, QList<qsizetype>> m_bySite;
};
