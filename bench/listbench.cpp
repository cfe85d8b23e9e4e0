// SPDX-FileCopyrightText: 2026 The Quillmarte developers
// SPDX-License-Identifier: GPL-3.0-or-later
// Filling and searching the entry list of a vault of 10,000 and 100,000
// entries, half of them pinned, in the real main window, beside two
// baselines measured in the same run:
//   naive: a default QListWidget filled item by item with the same titles and
//          icons, pinned items inserted at row 0, searched by showing every
//          row and then hiding each non-matching one with setHidden;
//   bare:  lower-casing the titles and matching them, no widget involved.
// A search by a field ("user:1") is held against the naive list's worst
// title keystroke. Every timed step ends when the list has done its pending
// layout and painted, so no deferred work escapes the clock.
//
// Run with QT_QPA_PLATFORM=offscreen (the default when it is unset). Settings
// and data go to a temporary folder.

#include "app/resources.h"
#include "dialogs/masterpassworddialog.h"
#include "mainwindow/quillmarte.h"
#include "ui_quillmarte.h"
#include "vault/appidentity.h"
#include "vault/settingskeys.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QIcon>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRandomGenerator>
#include <QSettings>
#include <QStandardPaths>
#include <QStatusBar>
#include <QTemporaryDir>
#include <QTimer>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <memory>
#include <vector>

namespace {

// Wall time in milliseconds, read from a nanosecond clock so that steps far below one millisecond
// still give a usable figure. Only what runs before work returns is counted, so a step that
// touches a list has to call settle() inside the work it passes.
double timeMs(const std::function<void()>& work)
{
    QElapsedTimer timer;
    timer.start();
    work();
    return static_cast<double>(timer.nsecsElapsed()) / 1e6;
}

// Takes its own copy, so sorting leaves the caller's samples in run order. The middle index is
// exact for an odd count: index 7 of 15 runs, index 2 of 5. An even count would give the upper of
// the two middle values. There must be at least one sample, as an empty vector has no element to
// return.
double median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

// Runs the list's delayed layout (querying a row's rectangle forces it) and
// the paint that follows.
void settle(QListWidget* list)
{
    // Delivers what the step has posted first, so that the layout forced below already sees it.
    QCoreApplication::processEvents();
    // An empty list has no last row to ask about, and both measuring functions settle a list they
    // have just cleared.
    if (list->count() > 0)
        list->visualItemRect(list->item(list->count() - 1));
    QCoreApplication::processEvents();
}

// Titles of about 20 characters from ordinary words and a number.
QStringList makeTitles(int count, QRandomGenerator& random)
{
    static const char* const words[] = {"Mail",  "Bank",  "Forum", "Shop",   "Cloud",  "Travel", "News",
                                        "Games", "Music", "Photo", "Work",   "School", "Health", "Energy",
                                        "Phone", "Wiki",  "Chat",  "Video",  "Books",  "Router", "Insurance",
                                        "Tax",   "Car",   "Home",  "Garden", "Sports", "Office", "Backup"};
    const int wordCount = static_cast<int>(sizeof words / sizeof *words);
    QStringList titles;
    titles.reserve(count);
    for (int i = 0; i < count; ++i) {
        // The two-string arg() fills %1 and %2 in one pass and leaves %3 for the number, padded
        // with zeros to five digits: "Bank Wiki 00042". Titles therefore run from 13 characters
        // (two words of three letters) to 25 (two of nine).
        titles << QStringLiteral("%1 %2 %3")
                      .arg(QLatin1String(words[random.bounded(wordCount)]),
                           QLatin1String(words[random.bounded(wordCount)]))
                      .arg(random.bounded(100000), 5, 10, QLatin1Char('0'));
    }
    return titles;
}

// The letter whose search hides closest to half of the rows.
QString halfHidingLetter(const QStringList& titles)
{
    QString best;
    // Above any distance that can occur, since a share between 0 and 1 lies at most 0.5 from one
    // half; the letter a is thus taken first and later ones have to beat it. If 4,700 of 10,000
    // titles match, the distance is 0.03.
    double bestDistance = 2.0;
    for (char letter = 'a'; letter <= 'z'; ++letter) {
        const QString text(QLatin1Char{letter});
        const auto matching = std::count_if(titles.cbegin(), titles.cend(), [&text](const QString& title) {
            return title.toLower().contains(text);
        });
        const double distance =
            std::abs(static_cast<double>(matching) / static_cast<double>(titles.size()) - 0.5);
        // Strictly less, so the earlier letter wins a tie and the same titles give the same letter
        // each time.
        if (distance < bestDistance) {
            bestDistance = distance;
            best = text;
        }
    }
    return best;
}

// The index alone decides everything but the title: entry 7 is user7 with pw7, unpinned. Even
// indices are pinned, the same rule as in measureNaive(), and the two must stay alike or the lists
// would hold different mixes. Of the user names, 3,439 of 10,000 and 40,951 of 100,000 contain a
// 1.
QJsonArray makeEntries(const QStringList& titles)
{
    QJsonArray entries;
    for (int i = 0; i < titles.size(); ++i) {
        entries.append(QJsonObject{{QStringLiteral("title"), titles.at(i)},
                                   {QStringLiteral("user"), QStringLiteral("user%1").arg(i)},
                                   {QStringLiteral("password"), QStringLiteral("pw%1").arg(i)},
                                   {QStringLiteral("url"), QString()},
                                   {QStringLiteral("notes"), QString()},
                                   {QStringLiteral("pinned"), i % 2 == 0},
                                   {QStringLiteral("ID"), QStringLiteral("{%1}").arg(i)}});
    }
    return entries;
}

// Answers the new-vault passphrase dialog of the first show.
class PassphraseTyper : public QObject
{
public:
    PassphraseTyper()
    {
        // The timer also fires in the nested event loop of a modal dialog, which is how the dialog
        // can be answered while the call that opened it has not returned. Ticks that find no such
        // dialog do nothing, and the timer keeps trying.
        connect(&m_timer, &QTimer::timeout, this, [] {
            auto* dialog = qobject_cast<MasterPasswordDialog*>(QApplication::activeModalWidget());
            if (!dialog)
                return;
            for (const char* field : {"lineEditMasterPassphrase", "lineEditMasterPassphraseAgain"})
                dialog->findChild<QLineEdit*>(QLatin1String(field))
                    ->setText(QStringLiteral("bench passphrase"));
            dialog->findChild<QPushButton*>(QStringLiteral("okButton"))->click();
        });
        m_timer.start(10);
    }

private:
    // Stops with the object, so the typing lasts only as long as the scope that holds the typer.
    QTimer m_timer;
};

// The samples of one list at one entry count, one per run in each vector. The naive list gets no
// fieldTypes, so fieldType() may be asked only of the window's figures: median() needs a sample.
struct Figures
{
    std::vector<double> fills, types, clears, fieldTypes;

    double fill() const { return median(fills); }
    double fieldType() const { return median(fieldTypes); }
    double type() const { return median(types); }
    double clear() const { return median(clears); }
    // The larger of the two medians, not the slowest single run, so one disturbed run does not
    // decide it.
    double worstKeystroke() const { return std::max(type(), clear()); }
};

// Matches the user names that hold a 1, about 41% of them.
const QString fieldWord = QStringLiteral("user:1");

// One run on the real window. The steps build on each other: the letter is typed into a freshly
// filled list, clearing undoes that search, and the field word again starts from an empty field.
// Replacing the store's entries stays off the clock, so the fill covers populateEntryList() with
// its layout and paint.
void measureWindow(Quillmarte& window, const QJsonArray& entries, const QString& letter, Figures& figures)
{
    QListWidget* list = window.form()->listWidget;
    QLineEdit* search = window.form()->lineEditSearch;
    window.entryStore().replaceFromDocument(QJsonDocument(entries));
    // The old rows go outside the clock, as for the naive list.
    list->clear();
    // Finishes the work left by the clearing here, or the fill would be charged for it.
    settle(list);
    figures.fills.push_back(timeMs([&] {
        window.populateEntryList();
        settle(list);
    }));
    figures.types.push_back(timeMs([&] {
        search->setText(letter);
        settle(list);
    }));
    figures.clears.push_back(timeMs([&] {
        search->clear();
        settle(list);
    }));
    // A word naming a field reads that field of every entry from the store.
    figures.fieldTypes.push_back(timeMs([&] {
        search->setText(fieldWord);
        settle(list);
    }));
    // Off the clock; the next run's fill must start with no search word in the field.
    search->clear();
    settle(list);
}

// Shows every row first because an earlier search may have hidden some that match now. Both sides
// are lower-cased, so the letter b finds "Bank". A search that hides half of the rows calls
// setHidden about one and a half times per row.
void naiveSearch(QListWidget* list, const QString& text)
{
    for (int row = 0; row < list->count(); ++row)
        list->item(row)->setHidden(false);
    const QString lowered = text.toLower();
    // Every title contains the empty text, so the second pass would hide nothing; clearing the
    // search costs the first pass only.
    if (lowered.isEmpty())
        return;
    for (int row = 0; row < list->count(); ++row) {
        if (!list->item(row)->text().toLower().contains(lowered))
            list->item(row)->setHidden(true);
    }
}

void measureNaive(QListWidget* list, const QStringList& titles, const QString& letter, Figures& figures)
{
    // Built in the first call, before the clock starts and after main() has created the
    // application; later runs reuse both icons.
    static const QIcon pin(QStringLiteral(":/quillmarte/icons/pin.png"));
    static const QIcon noPin(QStringLiteral(":/quillmarte/icons/nopin.png"));
    list->clear();
    settle(list);
    figures.fills.push_back(timeMs([&] {
        // Inserting at row 0 puts the last pinned title on top, while the others keep their order
        // below: titles 0, 1, 2, 3 end up as 2, 0, 1, 3. The list owns each item once it is added,
        // and the next run's clear() deletes them.
        for (int i = 0; i < titles.size(); ++i) {
            const bool pinned = i % 2 == 0;
            auto* item = new QListWidgetItem(pinned ? pin : noPin, titles.at(i));
            if (pinned)
                list->insertItem(0, item);
            else
                list->addItem(item);
        }
        settle(list);
    }));
    figures.types.push_back(timeMs([&] {
        naiveSearch(list, letter);
        settle(list);
    }));
    // An empty search, which shows again the rows hidden by the step before; the order of the two
    // matters.
    figures.clears.push_back(timeMs([&] {
        naiveSearch(list, QString());
        settle(list);
    }));
}

double measureBare(const QStringList& titles, const QString& letter)
{
    qsizetype matching = 0;
    const double ms = timeMs([&] {
        const QString lowered = letter.toLower();
        for (const QString& title : titles)
            matching += title.toLower().contains(lowered) ? 1 : 0;
    });
    // A count of matches cannot be negative, so this never prints; the test gives the loop's
    // result a use after the clock has stopped.
    if (matching < 0)
        std::printf("(unreachable)\n");
    return ms;
}

const char* verdict(bool met)
{
    return met ? "met" : "MISSED";
}

} // namespace

int main(int argc, char* argv[])
{
    // Has to precede the QApplication, which picks its platform plugin while being constructed. A
    // value set by the user is kept.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication application(argc, argv);
    initResources();
    AppIdentity::apply();

    // Declared before the window, so it is destroyed after it and the folder outlasts everything
    // the window does there.
    QTemporaryDir folder;
    if (!folder.isValid()) {
        std::fprintf(stderr, "listbench: no temporary folder\n");
        return 1;
    }
    QStandardPaths::setTestModeEnabled(true);
    // Applies only to QSettings objects created afterwards, so both paths are set before the first
    // one is used below.
    QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope,
                       folder.path() + QStringLiteral("/settings"));
    QSettings::setPath(QSettings::IniFormat, QSettings::UserScope,
                       folder.path() + QStringLiteral("/settings"));
    QSettings().setValue(SettingsKeys::DatafileLocation, folder.path() + QStringLiteral("/data/"));

    Quillmarte window(false);
    {
        // Must exist before show(), which may not return until the dialog is answered. The
        // enclosing block ends it, so its 10 ms timer does not tick during the measurements.
        PassphraseTyper typer;
        window.show();
        QElapsedTimer waited;
        waited.start();
        // Waits at most 20 seconds. Running out of time is not itself an error; the lock state
        // checked next decides.
        while (window.statusBar()->currentMessage() != QLatin1String("Ready") && waited.elapsed() < 20000)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
        if (window.lockStatePointer()->isLocked()) {
            std::fprintf(stderr, "listbench: the main window did not unlock\n");
            return 1;
        }
    }
    QListWidget naive;
    // The same size as the window's list, taken once that is shown, so both have an equal area to
    // paint.
    naive.resize(window.form()->listWidget->size());
    naive.show();

    std::printf("Entry list fill and search, half of the entries pinned, window list %dx%d, platform %s.\n",
                window.form()->listWidget->width(), window.form()->listWidget->height(),
                qPrintable(QGuiApplication::platformName()));
    std::printf(
        "Each figure is the median of 15 runs (5 at 100,000), the three measured in turn in each run;\n"
        "every step includes the list's layout and paint.\n\n");
    std::printf("%8s  %-22s  %10s  %10s  %9s  %9s  %9s\n", "entries", "step", "list ms", "naive ms",
                "bare ms", "/naive", "/bare");

    // A fixed seed gives every start of the program the same titles, and so the same search
    // letters.
    QRandomGenerator random(20240229);
    // Index 0 holds the figures for 10,000 entries and index 1 those for 100,000; the targets at
    // the end rely on this order of the loop.
    std::vector<Figures> own;
    std::vector<Figures> naiveFigures;
    for (const int count : {10000, 100000}) {
        const int runs = count >= 100000 ? 5 : 15;
        const QStringList titles = makeTitles(count, random);
        const QString letter = halfHidingLetter(titles);
        const QJsonArray entries = makeEntries(titles);

        // The three are measured in turn within each run, so that a change in
        // the machine's load falls on all of them alike.
        Figures mine;
        Figures baseline;
        std::vector<double> bares;
        for (int run = 0; run < runs; ++run) {
            measureWindow(window, entries, letter, mine);
            measureNaive(&naive, titles, letter, baseline);
            bares.push_back(measureBare(titles, letter));
        }
        const double bare = median(bares);
        own.push_back(mine);
        naiveFigures.push_back(baseline);

        // Counted once after the runs, off the clock, for the percentage in the table. Integer
        // division cuts it down: 4,978 hidden of 10,000 reads as 49%.
        int hidden = 0;
        window.form()->lineEditSearch->setText(letter);
        for (int row = 0; row < window.form()->listWidget->count(); ++row)
            hidden += window.form()->listWidget->isRowHidden(row) ? 1 : 0;
        window.form()->lineEditSearch->clear();

        // The bare time is the same in each row of one entry count. With 12 ms for the window, 60
        // ms for the naive list and 4 ms bare, the row ends in 0.200x and 3.0x.
        const auto line = [&](const QString& step, double mineMs, double naiveMs) {
            std::printf("%8d  %-22s  %10.1f  %10.1f  %9.2f  %8.3fx  %8.1fx\n", count, qPrintable(step),
                        mineMs, naiveMs, bare, mineMs / naiveMs, mineMs / bare);
        };
        line(QStringLiteral("fill"), mine.fill(), baseline.fill());
        line(QStringLiteral("type \"%1\" (hides %2%)").arg(letter).arg(100 * hidden / count), mine.type(),
             baseline.type());
        line(QStringLiteral("clear the field"), mine.clear(), baseline.clear());
        line(QStringLiteral("worst keystroke"), mine.worstKeystroke(), baseline.worstKeystroke());
        line(QStringLiteral("type \"%1\"").arg(fieldWord), mine.fieldType(), baseline.worstKeystroke());
        // Lets the rows for 10,000 entries appear before the longer measurement, even when the
        // output goes to a pipe.
        std::fflush(stdout);
    }

    const double fillRatio = own[1].fill() / naiveFigures[1].fill();
    const double keystrokeRatio = own[1].worstKeystroke() / naiveFigures[1].worstKeystroke();
    // Ten times the entries should take about ten times as long if the work grows linearly; the
    // limit of 12 leaves some room, while quadratic work would come near 100. From 3 ms to 33 ms
    // is 11.0, which meets it.
    const double fillScale = own[1].fill() / own[0].fill();
    const double keystrokeScale = own[1].worstKeystroke() / own[0].worstKeystroke();
    std::printf("\nTargets at 100,000 entries:\n");
    std::printf("  fill <= 0.2x naive:                  %.3fx  %s\n", fillRatio, verdict(fillRatio <= 0.2));
    std::printf("  worst keystroke <= 0.3x naive:       %.3fx  %s\n", keystrokeRatio,
                verdict(keystrokeRatio <= 0.3));
    const double fieldRatio = own[1].fieldType() / naiveFigures[1].worstKeystroke();
    std::printf("  field word keystroke <= 0.3x naive:  %.3fx  %s\n", fieldRatio, verdict(fieldRatio <= 0.3));
    std::printf("  fill 100,000 / 10,000 <= 12:         %.1f   %s\n", fillScale, verdict(fillScale <= 12));
    std::printf("  keystroke 100,000 / 10,000 <= 12:    %.1f   %s\n", keystrokeScale,
                verdict(keystrokeScale <= 12));
    // A missed target shows only in the printed text; the exit status is 1 only when the setup
    // fails.
    return 0;
}
