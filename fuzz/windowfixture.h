#pragma once

// The main window the entry fuzzers fill, made once per process and never
// shown (showing it starts the unlock dialogs), and the reading the list and
// the commands do of a filled store.

#include "dialogs/duplicatedialog.h"
#include "fuzz/fuzzenvironment.h"
#include "mainwindow/customlistwidgetitem.h"
#include "mainwindow/quillmarte.h"
#include "ui_quillmarte.h"

#include <QCoreApplication>
#include <QFontDatabase>
#include <QJsonArray>
#include <QJsonObject>
#include <QLineEdit>
#include <QListWidget>
#include <QStringList>

#include <memory>

namespace fuzzenv {

class WindowFixture
{
public:
    WindowFixture()
        : window(std::make_unique<Quillmarte>(false)),
          // Built once and never run: searchDuplicates() fills its table from
          // the store as the report does when it opens.
          report(std::make_unique<DuplicateDialog>(window.get(), &window->entryStore(),
                                                   window->settingsObject()))
    {
        // The font database is loaded at the first text measured; done here,
        // the one-time cost stays out of the inputs.
        QFontDatabase::families();
    }

    Quillmarte& mainWindow() { return *window; }

    // Reads back what the window shows of the store and checks what the list
    // promises: one row per entry in the order below, each row's ID finding
    // an entry the way the commands look it up, the search showing a row
    // under its own title, and the duplicate report's pairs.
    void readBack()
    {
        const Database& store = window->entryStore();
        const QJsonArray& entries = store.entries();
        QListWidget* list = window->form()->listWidget;
        const int rows = list->count();
        require(rows == entries.size(), "the list does not hold one row per entry");

        // The list reads the store through the CBOR classes; it must show
        // what adding each entry's row in turn gives when the entry is read
        // through the JSON classes: a pinned row goes on top, any other at
        // the bottom, a missing or mistyped value reads as empty or false.
        QStringList expected;
        for (const QJsonValue& value : entries) {
            const QJsonObject entry = value.toObject();
            const bool pinned = entry.value(QLatin1String("pinned")).toBool(false);
            const QString record = rowRecord(entry.value(QLatin1String("title")).toString(),
                                             entry.value(QLatin1String("ID")).toString(), pinned);
            if (pinned)
                expected.prepend(record);
            else
                expected.append(record);
        }

        QStringList shown;
        for (int row = 0; row < rows; ++row) {
            const auto* item = dynamic_cast<const CustomListWidgetItem*>(list->item(row));
            require(item != nullptr, "a row is not an entry row");
            shown.append(rowRecord(item->text(), item->id(), item->isPinned()));

            const QJsonObject entry = store.findEntry(item->id());
            for (const char* field : {"title", "user", "password", "url", "notes"})
                (void)entry.value(QLatin1String(field)).toString();
            (void)entry.value(QLatin1String("pinned")).toBool(false);
        }

        require(shown == expected, "the list differs from the store");

        if (rows > 0) {
            const int probe = rows / 2;
            window->form()->lineEditSearch->setText(list->item(probe)->text());
            require(!list->isRowHidden(probe), "the search hides a row under its own title");
            window->form()->lineEditSearch->clear();
            for (int row = 0; row < rows; ++row)
                require(!list->isRowHidden(row), "an empty search leaves a row hidden");
        }

        checkDuplicatePairs(entries);
        report->searchDuplicates();
        // There is no event loop around the inputs: what the widgets posted
        // runs here, objects they handed to deleteLater() included, so that
        // nothing piles up from one input to the next.
        QCoreApplication::processEvents();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }

private:
    static QString rowRecord(const QString& title, const QString& id, bool pinned)
    {
        return title + QChar(u'\x1f') + id + QChar(u'\x1f') + (pinned ? QChar(u'P') : QChar(u'-'));
    }

    // The grouped search against the plain pairwise comparison it replaces,
    // on stores small enough for that.
    static void checkDuplicatePairs(const QJsonArray& entries)
    {
        const QVector<DuplicatePair> pairs = findDuplicatePairs(entries);
        if (entries.size() > 64)
            return;
        QVector<DuplicatePair> expected;
        for (qsizetype i = 0; i < entries.size(); ++i) {
            const QJsonObject first = entries.at(i).toObject();
            for (qsizetype j = i + 1; j < entries.size(); ++j) {
                const QJsonObject second = entries.at(j).toObject();
                const QString firstTitle = first.value(QLatin1String("title")).toString();
                const QString secondTitle = second.value(QLatin1String("title")).toString();
                if (first.value(QLatin1String("password")).toString() ==
                        second.value(QLatin1String("password")).toString() &&
                    firstTitle != secondTitle)
                    expected.append({firstTitle, first.value(QLatin1String("ID")).toString(), secondTitle,
                                     second.value(QLatin1String("ID")).toString()});
            }
        }
        require(pairs == expected, "the duplicate pairs differ from the pairwise comparison");
    }

    std::unique_ptr<Quillmarte> window;
    std::unique_ptr<DuplicateDialog> report;
};

// The fuzz process's one fixture, made with the application at the first
// call and kept until the process ends.
inline WindowFixture& windowFixture()
{
    static WindowFixture* const fixture = [] {
        startApplication();
        return new WindowFixture;
    }();
    return *fixture;
}

} // namespace fuzzenv
