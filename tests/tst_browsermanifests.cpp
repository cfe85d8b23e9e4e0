// SPDX-FileCopyrightText: 2026 The Quillmarte developers
// SPDX-License-Identifier: GPL-3.0-or-later
// The browsers' manifests naming the proxy, in a home folder of the test's
// own: where they are written, and that another program's manifest (or a
// file that is no manifest) is never replaced without being asked, nor
// removed.

#include "browser/browsermanifests.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>
#include <QTest>

namespace {

const QString proxy = QStringLiteral("/opt/quillmarte/bin/quillmarte-proxy");
const QString manifestName = QStringLiteral("org.keepassxc.keepassxc_browser.json");

QByteArray readAll(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

bool writeFile(const QString& path, const QByteArray& contents)
{
    QDir().mkpath(QFileInfo(path).path());
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(contents) == contents.size();
}

QJsonObject manifestAt(const QString& path)
{
    return QJsonDocument::fromJson(readAll(path)).object();
}

QByteArray otherProgramsManifest()
{
    return QByteArrayLiteral(R"({"name": "org.keepassxc.keepassxc_browser", "path": "/usr/bin/other-proxy",
                                 "type": "stdio", "allowed_extensions": ["keepassxc-browser@keepassxc.org"]})");
}

} // namespace

class TestBrowserManifests : public QObject
{
    Q_OBJECT

private:
    std::unique_ptr<QTemporaryDir> m_home;
    QByteArray m_realHome;

    QString inHome(const QString& relative) const { return QDir(m_home->path()).filePath(relative); }
    QString firefoxManifest() const
    {
        return inHome(QStringLiteral(".mozilla/native-messaging-hosts/") + manifestName);
    }
    QString chromiumManifest() const
    {
        return inHome(QStringLiteral(".config/chromium/NativeMessagingHosts/") + manifestName);
    }
    QString chromeManifest() const
    {
        return inHome(QStringLiteral(".config/google-chrome/NativeMessagingHosts/") + manifestName);
    }

private slots:
    void init()
    {
        m_home = std::make_unique<QTemporaryDir>();
        QVERIFY(m_home->isValid());
        m_realHome = qgetenv("HOME");
        qputenv("HOME", QFile::encodeName(m_home->path()));
        QCOMPARE(QDir::homePath(), m_home->path());
    }
    void cleanup()
    {
        qputenv("HOME", m_realHome);
        m_home.reset();
    }

    // Firefox's always, a Chromium browser's only where its folder is; each
    // names the proxy and the extension as that browser knows it, and goes
    // again on removal.
    void installAndRemove()
    {
        QVERIFY(QDir().mkpath(inHome(QStringLiteral(".config/chromium"))));
        QString reason;
        QVERIFY2(BrowserManifests::install(proxy, false, &reason), qPrintable(reason));

        const QJsonObject firefox = manifestAt(firefoxManifest());
        QCOMPARE(firefox.value(QStringLiteral("name")).toString(), BrowserManifests::hostName());
        QCOMPARE(firefox.value(QStringLiteral("path")).toString(), proxy);
        QCOMPARE(firefox.value(QStringLiteral("type")).toString(), QStringLiteral("stdio"));
        QCOMPARE(firefox.value(QStringLiteral("allowed_extensions")).toArray(),
                 QJsonArray{QStringLiteral("keepassxc-browser@keepassxc.org")});
        QVERIFY(!firefox.contains(QStringLiteral("allowed_origins")));

        const QJsonObject chromium = manifestAt(chromiumManifest());
        QCOMPARE(chromium.value(QStringLiteral("path")).toString(), proxy);
        QVERIFY(chromium.value(QStringLiteral("allowed_origins"))
                    .toArray()
                    .contains(QStringLiteral("chrome-extension://oboonakemofpalcgghocfoadofidjkkk/")));
        QVERIFY(!chromium.contains(QStringLiteral("allowed_extensions")));

        QVERIFY(!QFileInfo::exists(inHome(QStringLiteral(".config/google-chrome"))));
        for (const QString& path : {firefoxManifest(), chromiumManifest()}) {
            const QFile::Permissions permissions = QFileInfo(path).permissions();
            QVERIFY(permissions & QFile::WriteOwner);
            QVERIFY(!(permissions & (QFile::WriteGroup | QFile::WriteOther | QFile::ExeOther)));
        }
        QVERIFY(BrowserManifests::conflicts(proxy).isEmpty());

        // Written again, ours is simply replaced.
        QVERIFY(BrowserManifests::install(proxy, false, &reason));
        BrowserManifests::remove(proxy);
        QVERIFY(!QFileInfo::exists(firefoxManifest()));
        QVERIFY(!QFileInfo::exists(chromiumManifest()));
    }

    // What is already in Firefox's place and is not ours.
    void othersManifest_data()
    {
        QTest::addColumn<QByteArray>("contents");
        QTest::addColumn<QString>("program");
        QTest::newRow("another program") << otherProgramsManifest() << QStringLiteral("/usr/bin/other-proxy");
        QTest::newRow("not JSON") << QByteArrayLiteral("{\"path\": \"/opt/quillmarte/bin/quillmarte-proxy\"")
                                  << QString();
        QTest::newRow("no path") << QByteArrayLiteral(R"({"name": "org.keepassxc.keepassxc_browser"})")
                                 << QString();
        QTest::newRow("an array") << QByteArrayLiteral(R"(["/opt/quillmarte/bin/quillmarte-proxy"])")
                                  << QString();
    }
    void othersManifest()
    {
        QFETCH(QByteArray, contents);
        QFETCH(QString, program);
        QVERIFY(writeFile(firefoxManifest(), contents));
        QVERIFY(QDir().mkpath(inHome(QStringLiteral(".config/google-chrome"))));

        const QList<BrowserManifests::Conflict> conflicts = BrowserManifests::conflicts(proxy);
        QCOMPARE(conflicts.size(), 1);
        QCOMPARE(conflicts.first().manifestPath, firefoxManifest());
        QCOMPARE(conflicts.first().program, program);

        // Left alone, while the browser that has none gets ours.
        QString reason;
        QVERIFY2(BrowserManifests::install(proxy, false, &reason), qPrintable(reason));
        QCOMPARE(readAll(firefoxManifest()), contents);
        QCOMPARE(manifestAt(chromeManifest()).value(QStringLiteral("path")).toString(), proxy);

        // Removing ours does not touch it.
        BrowserManifests::remove(proxy);
        QCOMPARE(readAll(firefoxManifest()), contents);
        QVERIFY(!QFileInfo::exists(chromeManifest()));

        // Replaced when asked to.
        QVERIFY2(BrowserManifests::install(proxy, true, &reason), qPrintable(reason));
        QCOMPARE(manifestAt(firefoxManifest()).value(QStringLiteral("path")).toString(), proxy);
        QVERIFY(BrowserManifests::conflicts(proxy).isEmpty());
    }

    // A link in the manifest's place is not followed, even to a manifest
    // naming our proxy: it is neither taken as ours nor written through, and
    // only the link goes when replacing.
    void linkInPlace()
    {
        const QString target = inHome(QStringLiteral("elsewhere.json"));
        const QByteArray linked = QByteArrayLiteral(R"({"name": "org.keepassxc.keepassxc_browser",
                                                        "path": "/opt/quillmarte/bin/quillmarte-proxy"})");
        QVERIFY(writeFile(target, linked));
        QVERIFY(QDir().mkpath(QFileInfo(firefoxManifest()).path()));
        QVERIFY(QFile::link(target, firefoxManifest()));

        QCOMPARE(BrowserManifests::conflicts(proxy).size(), 1);
        QVERIFY(BrowserManifests::install(proxy, false));
        BrowserManifests::remove(proxy);
        QVERIFY(QFileInfo(firefoxManifest()).isSymLink());
        QCOMPARE(readAll(target), linked);

        QVERIFY(BrowserManifests::install(proxy, true));
        QVERIFY(!QFileInfo(firefoxManifest()).isSymLink());
        QCOMPARE(manifestAt(firefoxManifest()).value(QStringLiteral("path")).toString(), proxy);
        QCOMPARE(readAll(target), linked);
    }

    void refusals()
    {
        QString reason;
        QVERIFY(!BrowserManifests::install(QStringLiteral("bin/quillmarte-proxy"), true, &reason));
        QVERIFY(!reason.isEmpty());
        QVERIFY(!QFileInfo::exists(firefoxManifest()));

        // A folder where the manifest would be is not something to replace.
        QVERIFY(QDir().mkpath(firefoxManifest()));
        QCOMPARE(BrowserManifests::conflicts(proxy).size(), 1);
        QVERIFY(!BrowserManifests::install(proxy, true, &reason));
        QVERIFY(reason.contains(manifestName));
        QVERIFY(QFileInfo(firefoxManifest()).isDir());
    }
};

QTEST_GUILESS_MAIN(TestBrowserManifests)
#include "tst_browsermanifests.moc"
