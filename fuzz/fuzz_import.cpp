// The bytes of an import file through what the import command does once it
// has read them: a JSON array replaces the store (entries without an ID get
// one) and refills the entry list; anything else leaves both as they were.
// The list is then read back as in fuzz_entries.

#include "fuzz/fuzzenvironment.h"
#include "fuzz/windowfixture.h"

#include "ui_quillmarte.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    fuzzenv::windowFixture();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    fuzzenv::WindowFixture& fixture = fuzzenv::windowFixture();
    Quillmarte& window = fixture.mainWindow();

    // Every input starts from the same store, so a refused import can be
    // told from one that changed something.
    const QJsonArray start{QJsonObject{{QStringLiteral("title"), QStringLiteral("kept")},
                                       {QStringLiteral("password"), QStringLiteral("pw")},
                                       {QStringLiteral("ID"), QStringLiteral("{kept}")}}};
    window.entryStore().replaceFromDocument(QJsonDocument(start));
    window.populateEntryList();

    const bool imported = window.importEntriesFromBytes(bytes);
    const QJsonArray& entries = window.entryStore().entries();
    if (imported) {
        const QJsonArray source = QJsonDocument::fromJson(bytes).array();
        fuzzenv::require(entries.size() == source.size(), "an import lost or added entries");
        for (qsizetype i = 0; i < entries.size(); ++i) {
            const QJsonObject entry = entries.at(i).toObject();
            const QJsonObject original = source.at(i).toObject();
            fuzzenv::require(entry.contains(QLatin1String("ID")), "an imported entry has no ID");
            fuzzenv::require(!original.contains(QLatin1String("ID")) ||
                                 entry.value(QLatin1String("ID")) == original.value(QLatin1String("ID")),
                             "an import changed an entry's ID");
            QJsonObject rest = entry;
            rest.remove(QLatin1String("ID"));
            QJsonObject originalRest = original;
            originalRest.remove(QLatin1String("ID"));
            fuzzenv::require(rest == originalRest, "an import changed an entry's fields");
        }
    } else {
        fuzzenv::require(entries == start, "a refused import changed the store");
        fuzzenv::require(window.form()->listWidget->count() == 1, "a refused import changed the list");
    }
    fixture.readBack();
    return 0;
}
