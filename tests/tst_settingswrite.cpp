// SPDX-FileCopyrightText: 2026 The Quillmarte developers
// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/deferredsettingswrite.h"

#include <QCoreApplication>
#include <QFile>
#include <QSettings>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

namespace {

// What the file on disk holds, read past the process's shared settings cache.
QByteArray onDisk(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

} // namespace

class TestSettingsWrite : public QObject
{
    Q_OBJECT

private slots:
    void heldUntilFlushed();
    void writtenWhenSettingsEnd();
};

void TestSettingsWrite::heldUntilFlushed()
{
    QTemporaryDir folder;
    QVERIFY(folder.isValid());
    const QString path = folder.filePath(QStringLiteral("quillmarte.conf"));
    QSettings settings(path, QSettings::IniFormat);
    auto* deferred = new DeferredSettingsWrite(&settings);

    settings.setValue(QStringLiteral("first"), 1);
    QCoreApplication::processEvents();
    QTest::qWait(50);
    QVERIFY(!onDisk(path).contains("first"));
    // Another settings object of the process sees the change meanwhile.
    QCOMPARE(QSettings(path, QSettings::IniFormat).value(QStringLiteral("first")).toInt(), 1);

    deferred->flush();
    QVERIFY(onDisk(path).contains("first=1"));

    // Past the flush, the event loop writes changes as it always does.
    settings.setValue(QStringLiteral("second"), 2);
    QTRY_VERIFY(onDisk(path).contains("second=2"));
}

void TestSettingsWrite::writtenWhenSettingsEnd()
{
    QTemporaryDir folder;
    QVERIFY(folder.isValid());
    const QString path = folder.filePath(QStringLiteral("quillmarte.conf"));
    {
        QSettings settings(path, QSettings::IniFormat);
        new DeferredSettingsWrite(&settings);
        settings.setValue(QStringLiteral("kept"), 3);
        QCoreApplication::processEvents();
        QVERIFY(!onDisk(path).contains("kept"));
    }
    QVERIFY(onDisk(path).contains("kept=3"));
}

QTEST_GUILESS_MAIN(TestSettingsWrite)
#include "tst_settingswrite.moc"
