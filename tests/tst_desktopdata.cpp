// SPDX-FileCopyrightText: 2026 The Quillmarte developers
// SPDX-License-Identifier: GPL-3.0-or-later
// The build's step that puts the translations of the desktop entry and of
// the AppStream metadata into the installed files, run on the build's
// English files with a small translation file of its own.

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

namespace {

// A fixed path rather than a search of PATH, so the script runs under the system's own interpreter
// whatever else the shell that starts the test has set up.
const QString python = QStringLiteral("/usr/bin/python3");

// Finished and unfinished German, a translation broken over two lines, and
// keywords without their closing semicolon, which the desktop entry's format
// needs.
const char* const germanFixture = R"(<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="de_DE">
<context>
    <name>DesktopEntry</name>
    <message>
        <source>Password Manager</source>
        <translation>Passwortverwaltung</translation>
    </message>
    <message>
        <source>Keep passwords in a vault encrypted under a master passphrase</source>
        <translation type="unfinished">Halb fertig</translation>
    </message>
    <message>
        <source>password;passphrase;vault;login;credentials;one-time code;TOTP;</source>
        <translation>Passwort;Passphrase;Tresor;Anmeldung</translation>
    </message>
    <message>
        <source>Keep passwords in an encrypted vault</source>
        <translation>Passwörter in einem verschlüsselten
            Tresor aufbewahren</translation>
    </message>
    <message>
        <source>See which passwords several entries share</source>
        <translation>Sehen, welche Passwörter mehrere Einträge teilen</translation>
    </message>
    <message>
        <source>Editing an entry</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>The entry list</source>
        <translation>Die Eintragsliste</translation>
    </message>
</context>
<context>
    <name>AboutDialog</name>
    <message>
        <source>Password Manager</source>
        <translation>Aus dem falschen Zusammenhang</translation>
    </message>
</context>
</TS>
)";

// The result of one run of the script. exitCode stays -1 unless the script ended by itself, so a
// check for 0 fails on a timeout or a crash, and a check for a value above 0 does not mistake
// either for a refusal. output holds the written file's text and is empty when there is none.
struct Run
{
    int exitCode = -1;
    QString output;
    QString errors;
};

// The macros come from the build and must expand to string literals, because QStringLiteral takes
// nothing else. A kind other than "desktop" gets the metadata file, the same split that
// translate() makes for its output name.
QString englishFile(const QString& kind)
{
    return kind == QLatin1String("desktop") ? QStringLiteral(QUILLMARTE_ENGLISH_DESKTOP)
                                            : QStringLiteral(QUILLMARTE_ENGLISH_METAINFO);
}

// A failed open and a short write both give false. The file is flushed and closed when the
// function returns, so a process started afterwards reads the whole content.
bool writeFile(const QString& path, const QByteArray& content)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(content) == content.size();
}

// Runs the script once and waits for it. It needs quillmarte_de.ts in the folder, which
// initTestCase() writes. The output name depends on the kind alone, so a second run of the same
// kind replaces the first result, while a desktop and a metadata result can stand side by side.
Run translate(const QTemporaryDir& folder, const QString& kind, const QString& texts)
{
    const QString output =
        folder.filePath(kind == QLatin1String("desktop") ? QStringLiteral("out.desktop")
                                                         : QStringLiteral("out.metainfo.xml"));
    // Drops the result of an earlier test. Without this, a run that stops before writing would
    // hand back the old out.desktop left by translations(), and unlistedTextStopsTheBuild() would
    // see text where it expects none.
    QFile::remove(output);
    QProcess process;
    process.start(python, {QStringLiteral(QUILLMARTE_DESKTOP_TRANSLATIONS), kind, englishFile(kind), output,
                           texts, folder.filePath(QStringLiteral("quillmarte_de.ts"))});
    Run run;
    // A script that cannot be started or is still running after 30 seconds leaves the Run at its
    // defaults: -1 and two empty texts. The QProcess destructor kills a process that is still
    // running.
    if (!process.waitForFinished(30000))
        return run;
    // After a crash the number from exitCode() has no meaning, so it is replaced by -1.
    run.exitCode = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
    run.errors = QString::fromUtf8(process.readAllStandardError());
    QFile file(output);
    if (file.open(QIODevice::ReadOnly))
        run.output = QString::fromUtf8(file.readAll());
    return run;
}

} // namespace

// The tests share one temporary folder. Qt Test calls initTestCase() first and skips the rest if
// it fails, so the German file is in place before translate() runs. The tests do not depend on
// each other's results, as translate() removes the old output before each run. The folder and what
// is in it go away with the test object.
class TestDesktopData : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void translations_data();
    void translations();
    void translatedFilesValidate();
    void unlistedTextStopsTheBuild();

private:
    QTemporaryDir folder;
};

void TestDesktopData::initTestCase()
{
    QVERIFY(folder.isValid());
    QVERIFY(writeFile(folder.filePath(QStringLiteral("quillmarte_de.ts")), germanFixture));
}

// The expected pieces are searched for in the whole output. Those with a line break at both ends
// match complete lines, and the pair of GenericName lines also fixes the order, English first. The
// Keywords row expects "Anmeldung;" although the fixture ends in "Anmeldung", so the script has to
// add the semicolon.
void TestDesktopData::translations_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QStringList>("present");
    QTest::addColumn<QStringList>("absent");

    QTest::newRow("desktop entry")
        << QStringLiteral("desktop")
        << QStringList{QStringLiteral("\nGenericName=Password Manager\nGenericName[de]=Passwortverwaltung\n"),
                       QStringLiteral("\nKeywords[de]=Passwort;Passphrase;Tresor;Anmeldung;\n"),
                       QStringLiteral(
                           "\nComment=Keep passwords in a vault encrypted under a master passphrase\n")}
        << QStringList{QStringLiteral("Comment[de]"), QStringLiteral("Halb fertig"),
                       QStringLiteral("Aus dem falschen Zusammenhang")};
    // The summary's translation is broken over two indented lines in the fixture and must come out
    // with a single space at the break. "Editing an entry" has an empty translation: its English
    // caption stays, and no empty German one may appear, in either of the two ways XML can write
    // an empty element.
    QTest::newRow("metadata")
        << QStringLiteral("metainfo")
        << QStringList{QStringLiteral("<summary>Keep passwords in an encrypted vault</summary>\n  <summary "
                                      "xml:lang=\"de\">Passwörter in einem verschlüsselten Tresor "
                                      "aufbewahren</summary>"),
                       QStringLiteral(
                           "<li xml:lang=\"de\">Sehen, welche Passwörter mehrere Einträge teilen</li>"),
                       QStringLiteral("<caption xml:lang=\"de\">Die Eintragsliste</caption>"),
                       QStringLiteral("<caption>Editing an entry</caption>")}
        << QStringList{QStringLiteral("<p xml:lang"), QStringLiteral("Halb fertig"),
                       QStringLiteral("<caption xml:lang=\"de\"></caption>"),
                       QStringLiteral("<caption xml:lang=\"de\" />")};
}

// Each finished German text follows its English one, on one line; an
// unfinished one, and one of another context, is left out.
void TestDesktopData::translations()
{
    QFETCH(QString, kind);
    QFETCH(QStringList, present);
    QFETCH(QStringList, absent);

    // The exit code is checked before the texts, so that a script that failed is reported with its
    // own error output instead of as a missing line.
    const Run run = translate(folder, kind, QStringLiteral(QUILLMARTE_DESKTOP_TEXTS));
    QVERIFY2(run.exitCode == 0, qPrintable(run.errors));
    for (const QString& text : present)
        QVERIFY2(run.output.contains(text), qPrintable(text + QStringLiteral("\n---\n") + run.output));
    for (const QString& text : absent)
        QVERIFY2(!run.output.contains(text), qPrintable(text + QStringLiteral("\n---\n") + run.output));
}

// The files with German in them are still what the desktop's validators
// accept.
void TestDesktopData::translatedFilesValidate()
{
    // Both files are made before a validator starts. They have different names, so the second run
    // leaves the first file alone.
    const Run desktop =
        translate(folder, QStringLiteral("desktop"), QStringLiteral(QUILLMARTE_DESKTOP_TEXTS));
    QCOMPARE(desktop.exitCode, 0);
    const Run metainfo =
        translate(folder, QStringLiteral("metainfo"), QStringLiteral(QUILLMARTE_DESKTOP_TEXTS));
    QCOMPARE(metainfo.exitCode, 0);

    const struct
    {
        const char* program;
        QStringList arguments;
    } validators[] = {
        {"desktop-file-validate", {folder.filePath(QStringLiteral("out.desktop"))}},
        {"appstreamcli",
         {QStringLiteral("validate"), QStringLiteral("--no-net"),
          folder.filePath(QStringLiteral("out.metainfo.xml"))}},
    };
    for (const auto& validator : validators) {
        const QString program = QStandardPaths::findExecutable(QString::fromLatin1(validator.program));
        // A machine without the validator skips the test instead of failing it. QSKIP leaves the
        // function, and what the loop checked before that point has already passed.
        if (program.isEmpty())
            QSKIP(qPrintable(
                QStringLiteral("%1 is not installed").arg(QString::fromLatin1(validator.program))));
        QProcess process;
        process.start(program, validator.arguments);
        QVERIFY(process.waitForFinished(30000));
        QVERIFY2(
            process.exitStatus() == QProcess::NormalExit && process.exitCode() == 0,
            qPrintable(QString::fromUtf8(process.readAllStandardOutput() + process.readAllStandardError())));
    }
}

// A text of the entry or the metadata that lupdate would not find can never
// be translated: the build stops and names it, writing nothing.
void TestDesktopData::unlistedTextStopsTheBuild()
{
    QFile texts(QStringLiteral(QUILLMARTE_DESKTOP_TEXTS));
    QVERIFY(texts.open(QIODevice::ReadOnly));
    QByteArray code = texts.readAll();
    const QByteArray listed = "QT_TRANSLATE_NOOP(\"DesktopEntry\", \"Password Manager\")";
    // Makes sure the replacement below has something to replace. If the list were written in
    // another way, the script would get the complete list and the test would fail for a misleading
    // reason.
    QVERIFY(code.contains(listed));
    code.replace(listed, "nullptr");
    const QString fewerTexts = folder.filePath(QStringLiteral("fewertexts.cpp"));
    QVERIFY(writeFile(fewerTexts, code));

    const Run run = translate(folder, QStringLiteral("desktop"), fewerTexts);
    // Above 0 and not merely unequal to 0: the -1 that translate() gives for a timeout or a crash
    // must not pass as the script's refusal.
    QVERIFY(run.exitCode > 0);
    QVERIFY2(run.errors.contains(QStringLiteral("\"Password Manager\"")), qPrintable(run.errors));
    QVERIFY(run.output.isEmpty());
}

QTEST_GUILESS_MAIN(TestDesktopData)
#include "tst_desktopdata.moc"
