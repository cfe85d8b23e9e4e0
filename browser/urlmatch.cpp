// SPDX-FileCopyrightText: 2026 The Quillmarte developers
// SPDX-License-Identifier: GPL-3.0-or-later
#include "browser/urlmatch.h"

#include <QUrl>

#include <algorithm>

namespace UrlMatch {

// Decides which entries belong to a page by reducing URLs to a normalised scheme, host and port
// and comparing those. parse() does the reduction for both siteOf() and UrlMatch::matches().
// LoginIndex files entry positions under siteOf() keys, so a lookup probes the page's own site and
// at most one parent site. refresh() must have seen the current store before LoginIndex::matches()
// is asked, because the results are positions in that store.
bool isAddress(const QString& host);

namespace {

const QStringList secondLevels = {
    QStringLiteral("co"),  QStringLiteral("com"), QStringLiteral("net"), QStringLiteral("org"),
    QStringLiteral("gov"), QStringLiteral("edu"), QStringLiteral("ac"),  QStringLiteral("or"),
    QStringLiteral("ne"),  QStringLiteral("go"),
};

// "co.uk": a level under a country's domain where sites are, no site itself.
bool isCountrySecondLevel(const QStringList& labels, qsizetype n)
{
    return n >= 2 && labels[n - 1].size() == 2 && secondLevels.contains(labels[n - 2]);
}

struct Site
{
    QString scheme;
    QString host;
    // -1 stands for a scheme without a known default port when the URL names none.
    int port = -1;
    bool isValid() const { return !host.isEmpty(); }
    QString key() const
    {
        return scheme + QLatin1String("://") + host + QLatin1Char(':') + QString::number(port);
    }
};

int defaultPort(const QString& scheme)
{
    if (scheme == QLatin1String("https"))
        return 443;
    if (scheme == QLatin1String("http"))
        return 80;
    if (scheme == QLatin1String("ftp"))
        return 21;
    return -1;
}

Site parse(const QString& text)
{
    const QString trimmed = text.trimmed();
    if (trimmed.isEmpty())
        return {};
    // Without the prefix, QUrl would read "example.com:8443" as a scheme and a path, not as a host
    // and a port.
    const QUrl url(trimmed.contains(QLatin1String("://")) ? trimmed : QLatin1String("https://") + trimmed);
    if (!url.isValid())
        return {};
    Site site;
    site.scheme = url.scheme().toLower();
    site.host = url.host().toLower();
    // "example.com." and "example.com" must give one key; a host of dots alone ends up empty and
    // so invalid.
    while (site.host.endsWith(QLatin1Char('.')))
        site.host.chop(1);
    site.port = url.port(defaultPort(site.scheme));
    return site;
}

// The site a host belongs to: its last two labels, or three under a
// country's common second level.
QString registrable(const QString& host)
{
    if (isAddress(host))
        return host;
    const QStringList labels = host.split(QLatin1Char('.'));
    if (labels.size() <= 2)
        return host;
    const qsizetype n = labels.size();
    // "login.example.co.uk" has four labels and keeps three, "example.co.uk"; "login.example.com"
    // keeps two, "example.com".
    const qsizetype keep = isCountrySecondLevel(labels, n) ? 3 : 2;
    if (n <= keep)
        return host;
    return labels.mid(n - keep).join(QLatin1Char('.'));
}

} // namespace

bool isAddress(const QString& host)
{
    if (host.contains(QLatin1Char(':')))
        return true;
    const QStringList labels = host.split(QLatin1Char('.'));
    // An empty label is no number, so an empty host is not an address.
    return std::all_of(labels.begin(), labels.end(), [](const QString& label) {
        bool number = false;
        label.toUInt(&number);
        return number;
    });
}

QString siteOf(const QString& url)
{
    const Site site = parse(url);
    return site.isValid() ? site.key() : QString();
}

bool hasNoSubdomain(const QString& host)
{
    if (host.isEmpty() || isAddress(host))
        return false;
    const QStringList labels = host.split(QLatin1Char('.'));
    // registrable() returns any two-label host unchanged, "co.uk" included; the second test
    // refuses it, or an entry for "co.uk" would serve every site below it. A single label such as
    // "localhost" passes.
    return registrable(host) == host && !(labels.size() == 2 && isCountrySecondLevel(labels, 2));
}

bool matches(const QString& entryUrl, const QString& pageUrl)
{
    const Site entry = parse(entryUrl);
    const Site page = parse(pageUrl);
    if (!entry.isValid() || !page.isValid() || entry.scheme != page.scheme || entry.port != page.port)
        return false;
    if (entry.host == page.host)
        return true;
    // The dot in front keeps an entry for "example.com" from serving "notexample.com".
    return hasNoSubdomain(entry.host) && page.host.endsWith(QLatin1Char('.') + entry.host);
}

} // namespace UrlMatch

bool LoginIndex::sameRecords(const EntryStore& store) const
{
    if (static_cast<qsizetype>(m_records.size()) != store.size())
        return false;
    // The index holds the records it was built from, so none of them can be
    // freed and another made in its place: a record at the same address is
    // the same record.
    for (qsizetype i = 0; i < store.size(); ++i) {
        // Order counts as well: the same records in another order need a rebuild, since m_bySite
        // holds positions.
        if (m_records[static_cast<std::size_t>(i)].data() != store.recordPointer(i).data())
            return false;
    }
    return true;
}

void LoginIndex::refresh(const EntryStore& store)
{
    if (!m_records.empty() && sameRecords(store))
        return;
    clear();
    m_records.reserve(static_cast<std::size_t>(store.size()));
    for (qsizetype i = 0; i < store.size(); ++i) {
        // Records without a usable URL are kept too, so that m_records lines up with the store's
        // positions in sameRecords().
        m_records.push_back(store.recordPointer(i));
        const QString site = UrlMatch::siteOf(store.text(i, EntryStore::Field::Url));
        if (!site.isEmpty())
            m_bySite[site].append(i);
    }
}

QList<qsizetype> LoginIndex::matches(const QString& pageUrl) const
{
    const QString site = UrlMatch::siteOf(pageUrl);
    if (site.isEmpty())
        return {};
    QList<qsizetype> found = m_bySite.value(site);
    // The page's own site, then the site its host lies under, when that is
    // another one.
    const QUrl url(site);
    const QString host = url.host();
    const QString parent = [&] {
        if (!host.contains(QLatin1Char('.')) || UrlMatch::isAddress(host))
            return QString();
        // The shortest suffix of the host that is a site of its own.
        QString candidate = host;
        // Drops one label at a time from the left: "a.login.example.com", "login.example.com",
        // then "example.com", where it stops.
        while (!UrlMatch::hasNoSubdomain(candidate)) {
            const qsizetype next = candidate.indexOf(QLatin1Char('.'));
            if (next < 0)
                return QString();
            candidate = candidate.mid(next + 1);
        }
        return candidate == host ? QString() : candidate;
    }();
    if (!parent.isEmpty()) {
        // Only the host is replaced, so a page on port 8443 finds its parent's entries on port
        // 8443 alone.
        QUrl parentUrl = url;
        parentUrl.setHost(parent);
        const QList<qsizetype> more = m_bySite.value(UrlMatch::siteOf(parentUrl.toString()));
        if (!more.isEmpty()) {
            found.append(more);
            // Each list is in store order but their joining is not: [4, 9] and [2] become [2, 4,
            // 9]. No position appears twice, as each entry is filed under one site and the two
            // sites differ.
            std::sort(found.begin(), found.end());
        }
    }
    return found;
}

// Both members go together: the positions mean nothing without the records, and an empty m_records
// makes the next refresh() rebuild.
void LoginIndex::clear()
{
    m_records.clear();
    m_bySite.clear();
}
